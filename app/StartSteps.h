#pragma once

#include "app/Options.h"
#include "app/PrivateQuoteSite.h"
#include "platform/Result.h"

// The start steps the window and the listing share; each needs the application object made.
namespace app {

inline constexpr char kProgramName[] = "Ticklane";

// Enters the user folder (--user-folder) and starts the session's own quote site (--with-site,
// when no quote site is set), as the options ask. Fails with the reason, to be said on standard
// error before the program ends with the failure status.
platform::Status StartSession(const Options& options, PrivateQuoteSite& site);

// True when --quote-host or TICKLANE_QUOTE_HOST names the quote site: it wins over every
// private site and chosen source.
bool QuoteHostIsSet(const Options& options);

}  // namespace app
