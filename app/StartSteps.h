#pragma once

#include <optional>

#include "app/Options.h"
#include "app/PrivateQuoteSite.h"

// The start steps the window and the listing share; each needs the application object made.
namespace app {

inline constexpr char kProgramName[] = "Ticklane";
inline constexpr int kExitUserFolder = 1;
inline constexpr int kExitNoSite = 1;

// Enters the user folder (--user-folder) and starts the session's own quote site (--with-site,
// when no quote site is set), as the options ask. When one of them fails it is said on standard
// error and the program's exit status is returned.
std::optional<int> StartSession(const Options& options, PrivateQuoteSite& site);

// True when --quote-host or TICKLANE_QUOTE_HOST names the quote site: it wins over every
// private site and chosen source.
bool QuoteHostIsSet(const Options& options);

}  // namespace app
