#include "app/StartSteps.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/UserFolder.h"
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

// With --with-site and no quote site set, this session's own site.
bool StartPrivateSiteIfAsked(const Options& options, PrivateQuoteSite& site) {
    const char* setting = std::getenv(quote::kQuoteHostVariable);
    if (!options.withSite || options.quoteHost || (setting != nullptr && setting[0] != '\0')) {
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
