#include "app/StartSteps.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/UserFolder.h"
#include "platform/Settings.h"
#include "quote/QuoteServer.h"

namespace app {

namespace {

// Makes the user folder the working folder, its sample portfolio taken from beside the program.
bool EnterUserFolderBesideProgram() {
    std::string error;
    if (EnterUserFolder(QCoreApplication::applicationDirPath().toStdString(), &error)) {
        return true;
    }
    std::fprintf(stderr, "%s: cannot use the working folder %s: %s\n", kProgramName,
                 UserFolderPath().c_str(), error.c_str());
    return false;
}

// With no quote site set: the source chosen in "Quote Source..." if any, else with --with-site
// this session's own site of --site-source.
bool StartPrivateSiteIfAsked(const Options& options, PrivateQuoteSite& site) {
    if (QuoteHostIsSet(options)) {
        return true;
    }
    const std::string chosen = platform::ProgramQuoteSource();
    if (!chosen.empty()) {
        if (const auto server = site.Switch(QCoreApplication::applicationDirPath(), chosen)) {
            quote::SetQuoteServerOverride(*server);
            return true;
        }
        std::fprintf(stderr, "%s: the chosen quote source: %s\n", kProgramName,
                     qPrintable(site.error()));
        return false;
    }
    if (!options.withSite) {
        return true;
    }
    const std::optional<quote::QuoteServer> server = site.Start(
        QCoreApplication::applicationDirPath(), QString::fromStdString(options.siteSource));
    if (!server) {
        std::fprintf(stderr, "%s: --with-site: %s\n", kProgramName, qPrintable(site.error()));
        return false;
    }
    quote::SetQuoteServerOverride(*server);
    return true;
}

}  // namespace

bool QuoteHostIsSet(const Options& options) {
    const char* setting = std::getenv(quote::kQuoteHostVariable);
    return options.quoteHost || (setting != nullptr && setting[0] != '\0');
}

std::optional<int> StartSession(const Options& options, PrivateQuoteSite& site) {
    if (options.userFolder && !EnterUserFolderBesideProgram()) {
        return kExitUserFolder;
    }
    if (!StartPrivateSiteIfAsked(options, site)) {
        return kExitNoSite;
    }
    return std::nullopt;
}

}  // namespace app
