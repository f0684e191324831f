#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/ExitStatus.h"
#include "quote/ListingWriter.h"

// `Ticklane --print [--realtime] [PORTFOLIO]`: one load of the portfolio with the loader, parser,
// table and capture file of the window's "Get Quotes", without a window; the rows go to standard
// output. The load runs on the calling thread, its steps inline. Returns the exit status: success
// after a completed load, failure when the portfolio cannot be opened or the connection is lost
// (the message then goes to standard error).
platform::ExitStatus RunHeadlessListing(const std::string& portfolio, bool realtime);

// The same with the listing and the messages written to the given streams.
platform::ExitStatus RunHeadlessListing(const std::string& portfolio, bool realtime, std::FILE* out,
                                        std::FILE* err);

// `--format text|csv|json` and `--alerts FILE`: the rows in the chosen form, and the alert rules
// of FILE checked against the load's rows. Text output is the listing above; the exit status is
// AlertFired when an alert fired, Misuse when the alerts file cannot be read (nothing is loaded
// then).
struct ListingRequest {
    std::string portfolio;
    bool realtime = false;
    quote::ListingFormat format = quote::ListingFormat::Text;
    std::optional<std::string> alertsFile;
    // --holdings: the holdings of the portfolio's holdings file priced by the delayed rows, in
    // place of the rows; alerts that fire go to standard error. Exit status Misuse when that
    // file cannot be read (nothing is loaded then).
    bool holdings = false;
    // --holdings-currency: the currency of the totals as typed; empty: the one chosen in the
    // settings, else the one most of the portfolio is quoted in.
    std::optional<std::string> holdingsCurrency = {};
};
platform::ExitStatus RunHeadlessListing(const ListingRequest& request, std::FILE* out,
                                        std::FILE* err);
