#include "app/StartSteps.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>

#include "app/UserFolder.h"
#include "platform/Settings.h"
#include "quote/QuoteServer.h"

namespace app {

namespace {

// Makes the user folder the working folder, its sample portfolio taken from beside the program.
platform::Status EnterUserFolderBesideProgram() {
    platform::Status entered =
        EnterUserFolder(QCoreApplication::applicationDirPath().toStdString());
    if (!entered) {
        return platform::Status::Fail("cannot use the working folder " + UserFolderPath() + ": " +
                                      entered.error());
    }
    return entered;
}

// Points the loads at the site that was started, or says why none was.
platform::Status UseSite(const platform::Result<quote::QuoteServer>& server, const char* what) {
    if (!server) {
        return platform::Status::Fail(std::string(what) + ": " + server.error());
    }
    quote::SetQuoteServerOverride(server.value());
    return platform::Succeeded();
}

// With no quote site set: the source chosen in "Quote Source..." if any, else with --with-site
// this session's own site of --site-source.
platform::Status StartPrivateSiteIfAsked(const Options& options, PrivateQuoteSite& site) {
    if (QuoteHostIsSet(options)) {
        return platform::Succeeded();
    }
    const std::string chosen = platform::ProgramQuoteSource();
    if (!chosen.empty()) {
        return UseSite(site.Switch(QCoreApplication::applicationDirPath(), chosen),
                       "the chosen quote source");
    }
    if (!options.withSite) {
        return platform::Succeeded();
    }
    return UseSite(site.Start(QCoreApplication::applicationDirPath(),
                              QString::fromStdString(options.siteSource)),
                   "--with-site");
}

}  // namespace

bool QuoteHostIsSet(const Options& options) {
    const char* setting = std::getenv(quote::kQuoteHostVariable);
    return options.quoteHost || (setting != nullptr && setting[0] != '\0');
}

platform::Status StartSession(const Options& options, PrivateQuoteSite& site) {
    if (options.userFolder) {
        if (platform::Status entered = EnterUserFolderBesideProgram(); !entered) {
            return entered;
        }
    }
    return StartPrivateSiteIfAsked(options, site);
}

}  // namespace app
