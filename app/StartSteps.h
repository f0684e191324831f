#pragma once

#include <string>

#include "app/Options.h"
#include "app/PrivateQuoteSite.h"
#include "app/ProgramMain.h"
#include "platform/Result.h"
#include "quote/SourceKeys.h"

// The start steps the window and the listing share; each needs the application object made.
namespace app {

// The session's own quote site as the options and the settings ask for it: none (a quote site
// is set, or none is asked for), the source chosen in "Quote Source...", or --site-source of
// --with-site.
struct PrivateSitePlan {
    enum class Kind { None, Choice, Source };
    Kind kind = Kind::None;
    std::string text;  // the choice ("live", "file:PATH", "office:HOST:PORT") or the source
    // True when the site may ask a keyed source, so it needs the keys before it starts.
    bool UsesKeys() const;
};
PrivateSitePlan PlanPrivateSite(const Options& options);

// Starts the plan's site with these keys (an office gateway needs none). Its address, or the
// reason there is none, beginning with what asked for the site.
platform::Result<quote::QuoteServer> StartPlannedSite(const PrivateSitePlan& plan,
                                                      PrivateQuoteSite& site,
                                                      const quote::SourceKeys& keys);

// Whether the plan's site can be started at all (its program is there), in the words
// StartPlannedSite would use; the window checks it at start when the site itself waits.
platform::Status CheckPlannedSite(const PrivateSitePlan& plan);

// Enters the user folder when --user-folder asks for it; fails with the reason.
platform::Status EnterSessionFolder(const Options& options);

// Enters the user folder and starts the session's own quote site without keys, as the options
// ask; the loads ask that site from then on. Fails with the reason, to be said on standard error
// before the program ends with the failure status.
platform::Status StartSession(const Options& options, PrivateQuoteSite& site);

// True when --quote-host or TICKLANE_QUOTE_HOST names the quote site: it wins over every
// private site and chosen source.
bool QuoteHostIsSet(const Options& options);

}  // namespace app
