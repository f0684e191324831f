#include "app/StartSteps.h"

#include <QCoreApplication>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/UserFolder.h"
#include "platform/Settings.h"
#include "quote/QuoteServer.h"
#include "quote/SourceChoice.h"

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

}  // namespace

bool PrivateSitePlan::UsesKeys() const {
    switch (kind) {
        case Kind::None:
            return false;
        case Kind::Choice:
            if (const std::optional<quote::SourceChoice> chosen = quote::ParseSourceChoice(text)) {
                return quote::SourceUsesKeys(quote::PrivateSiteSource(*chosen));
            }
            return false;
        case Kind::Source:
            return quote::SourceUsesKeys(text);
    }
    return false;
}

// With no quote site set: the source chosen in "Quote Source..." if any, else with --with-site
// this session's own site of --site-source.
PrivateSitePlan PlanPrivateSite(const Options& options) {
    if (QuoteHostIsSet(options)) {
        return {};
    }
    const std::string chosen = platform::ProgramQuoteSource();
    if (!chosen.empty()) {
        return {PrivateSitePlan::Kind::Choice, chosen};
    }
    if (!options.withSite) {
        return {};
    }
    return {PrivateSitePlan::Kind::Source, options.siteSource};
}

namespace {

// What asked for the site, as its failures begin.
std::string AskedBy(const PrivateSitePlan& plan) {
    return plan.kind == PrivateSitePlan::Kind::Choice ? "the chosen quote source" : "--with-site";
}

}  // namespace

platform::Result<quote::QuoteServer> StartPlannedSite(const PrivateSitePlan& plan,
                                                      PrivateQuoteSite& site,
                                                      const quote::SourceKeys& keys) {
    using ServerResult = platform::Result<quote::QuoteServer>;
    const QString folder = QCoreApplication::applicationDirPath();
    ServerResult server = ServerResult::Fail("no quote site is asked for");
    switch (plan.kind) {
        case PrivateSitePlan::Kind::None:
            return server;
        case PrivateSitePlan::Kind::Choice:
            server = site.Switch(folder, plan.text, keys);
            break;
        case PrivateSitePlan::Kind::Source:
            server = site.Start(folder, QString::fromStdString(plan.text), keys);
            break;
    }
    if (!server) {
        return ServerResult::Fail(AskedBy(plan) + ": " + server.error());
    }
    return server;
}

platform::Status CheckPlannedSite(const PrivateSitePlan& plan) {
    if (plan.kind == PrivateSitePlan::Kind::None) {
        return platform::Succeeded();
    }
    const platform::Status startable =
        PrivateQuoteSite::CanStart(QCoreApplication::applicationDirPath());
    return startable ? startable : platform::Status::Fail(AskedBy(plan) + ": " + startable.error());
}

platform::Status EnterSessionFolder(const Options& options) {
    return options.userFolder ? EnterUserFolderBesideProgram() : platform::Succeeded();
}

bool QuoteHostIsSet(const Options& options) {
    const char* setting = std::getenv(quote::kQuoteHostVariable);
    return options.quoteHost || (setting != nullptr && setting[0] != '\0');
}

platform::Status StartSession(const Options& options, PrivateQuoteSite& site) {
    if (platform::Status entered = EnterSessionFolder(options); !entered) {
        return entered;
    }
    const PrivateSitePlan plan = PlanPrivateSite(options);
    if (plan.kind == PrivateSitePlan::Kind::None) {
        return platform::Succeeded();
    }
    const platform::Result<quote::QuoteServer> server = StartPlannedSite(plan, site, {});
    if (!server) {
        return platform::Status::Fail(server.error());
    }
    quote::SetQuoteServerOverride(server.value());
    return platform::Succeeded();
}

}  // namespace app
