#pragma once

#include <cstdio>
#include <string>

// `Ticklane --print [--realtime] [PORTFOLIO]`: one load of the portfolio with the loader, parser,
// table and capture file of the window's "Get Quotes", without a window; the rows go to standard
// output. The load runs on the calling thread, its steps inline. Returns the exit status: 0
// after a completed load, 1 when the portfolio cannot be opened or the connection is lost (the
// message then goes to standard error).
int RunHeadlessListing(const std::string& portfolio, bool realtime);

// The same with the listing and the messages written to the given streams.
int RunHeadlessListing(const std::string& portfolio, bool realtime, std::FILE* out, std::FILE* err);
