// quotesite: the local quote site. It answers the delayed and real-time quote pages and the
// one-year chart page from a simulated market, so Ticklane has a quote site on any machine.
#include "platform/TerminationSignals.h"
#include "quotesite/ListingsLocation.h"
#include "quotesite/QuoteHttpServer.h"
#include "quotesite/SiteOptions.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <csignal>
#include <cstdio>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

int Fail(const QString& message, int status) {
    std::fprintf(stderr, "quotesite: %s\n", qPrintable(message));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A client that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard error carries the request log, one line per request; the HTTP layer's own
    // warnings about odd requests would break that, and each such request is logged anyway.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.httpserver*=false"));

    const quotesite::SiteOptionsResult parsed =
        quotesite::ParseSiteOptions(QCoreApplication::arguments().mid(1));
    if (!parsed.error.isEmpty()) {
        std::fputs(quotesite::SiteUsage(), stderr);
        return Fail(parsed.error, kExitUsage);
    }
    const quotesite::SiteOptions& options = parsed.options;
    if (options.help) {
        std::fputs(quotesite::SiteUsage(), stdout);
        return 0;
    }

    const QString listingsPath =
        options.listingsPath.isEmpty()
            ? quotesite::DefaultListingsPath(QCoreApplication::applicationDirPath())
            : options.listingsPath;
    if (listingsPath.isEmpty()) {
        return Fail(QStringLiteral("no listings.csv found; name one with --listings FILE"),
                    kExitFailure);
    }
    quotesite::ListingResult loaded = quotesite::LoadListing(listingsPath);
    if (!loaded.error.isEmpty()) {
        return Fail(loaded.error, kExitFailure);
    }

    quotesite::SiteContext site;
    site.listing = std::move(loaded.listing);
    site.seed = options.seed;
    if (!options.clockText.isEmpty()) {
        site.clock.fixed = quotesite::ParseClockText(options.clockText);
    }

    quotesite::QuoteHttpServer server(site);
    const quint16 port = server.listenGuarded(options.address, options.port);
    if (port == 0) {
        return Fail(QStringLiteral("cannot listen on %1:%2")
                        .arg(options.address.toString())
                        .arg(options.port),
                    kExitFailure);
    }
    if (!platform::OnTerminationSignals(&app, {SIGINT, SIGTERM},
                                        [] { QCoreApplication::quit(); })) {
        return Fail(QStringLiteral("cannot install signal handlers"), kExitFailure);
    }
    const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(options.address.toString())
                             : options.address.toString();
    std::fprintf(stdout, "listening on %s:%u\n", qPrintable(host), static_cast<unsigned>(port));
    std::fflush(stdout);
    return app.exec();
}
