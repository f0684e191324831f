// quotesite: the local quote site. It answers the delayed and real-time quote pages and the
// one-year chart page from a simulated market, from a live public quote source, or from the
// user's own price file, so Ticklane has a quote site on any machine.
#include "platform/TerminationSignals.h"
#include "quotesite/SiteOptions.h"
#include "quotesite/http/QuoteHttpServer.h"
#include "quotesite/http/RequestLog.h"
#include "quotesite/sources/CsvFileSource.h"
#include "quotesite/sources/ListingsLocation.h"
#include "quotesite/sources/SimulatedSource.h"
#include "quotesite/sources/StooqSource.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

int Fail(const QString& message, int status) {
    std::fprintf(stderr, "quotesite: %s\n", qPrintable(message));
    return status;
}

// The connection caps as set, kept below the descriptors the process may open (raised to the
// hard limit first), so that a flood of clients never leaves it without one.
quotesite::ConnectionLimits ConnectionCaps(int total, int perClient) {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
            ::getrlimit(RLIMIT_NOFILE, &files);
        }
        const rlim_t room = files.rlim_cur > static_cast<rlim_t>(quotesite::kReservedDescriptors)
                                ? files.rlim_cur - quotesite::kReservedDescriptors
                                : 1;
        if (static_cast<rlim_t>(total) > room) {
            quotesite::LogNote("at most " + QByteArray::number(static_cast<qint64>(room)) +
                               " connections: the descriptor limit is " +
                               QByteArray::number(static_cast<qint64>(files.rlim_cur)));
            total = static_cast<int>(room);
        }
    }
    return {total, std::min(perClient, total)};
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

    quotesite::SiteClock clock;
    if (!options.clockText.isEmpty()) {
        clock.fixed = quotesite::ParseClockText(options.clockText);
    }
    std::unique_ptr<quotesite::QuoteSource> source;
    if (options.source == QLatin1String("stooq")) {
        quotesite::StooqSettings settings;
        settings.upstream = QUrl(options.upstream);
        settings.refreshSeconds = options.refreshSeconds;
        settings.requestsPerMinute = options.upstreamPerMinute;
        settings.maxCachedSymbols = options.maxCachedSymbols;
        source = std::make_unique<quotesite::StooqSource>(settings, clock);
    } else if (options.source == QLatin1String("csv")) {
        auto csv = std::make_unique<quotesite::CsvFileSource>(options.csvPath, clock);
        if (const platform::Status loaded = csv->load(); !loaded) {
            return Fail(QStringLiteral("cannot use the price file %1: %2")
                            .arg(options.csvPath, QString::fromStdString(loaded.error())),
                        kExitFailure);
        }
        source = std::move(csv);
    } else {
        const QString listingsPath =
            options.listingsPath.isEmpty()
                ? quotesite::DefaultListingsPath(QCoreApplication::applicationDirPath())
                : options.listingsPath;
        if (listingsPath.isEmpty()) {
            return Fail(QStringLiteral("no listings.csv found; name one with --listings FILE"),
                        kExitFailure);
        }
        platform::Result<quotesite::Listing> loaded = quotesite::LoadListing(listingsPath);
        if (!loaded) {
            return Fail(QString::fromStdString(loaded.error()), kExitFailure);
        }
        source = std::make_unique<quotesite::SimulatedSource>(std::move(loaded.value()),
                                                              options.seed, clock);
    }

    if (!options.accessLog.isEmpty()) {
        if (const QString error = quotesite::OpenAccessLog(options.accessLog); !error.isEmpty()) {
            return Fail(error, kExitFailure);
        }
    }
    quotesite::QuoteHttpServer server(*source);
    const quint16 port = server.listenGuarded(
        options.address, options.port,
        ConnectionCaps(options.maxConnections, options.maxConnectionsPerClient));
    if (port == 0) {
        return Fail(QStringLiteral("cannot listen on %1:%2")
                        .arg(options.address.toString())
                        .arg(options.port),
                    kExitFailure);
    }
    // After a burst of clients the allocator keeps the freed memory; give it back now and then.
    QTimer trim;
    QObject::connect(&trim, &QTimer::timeout, [] { ::malloc_trim(0); });
    trim.start(quotesite::kMemoryTrimIntervalMs);
    if (!platform::OnTerminationSignals(&app, {SIGINT, SIGTERM},
                                        [] { QCoreApplication::quit(); })) {
        return Fail(QStringLiteral("cannot install signal handlers"), kExitFailure);
    }
    const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(options.address.toString())
                             : options.address.toString();
    // The first line is read by scripts and tests for the port; the second names the source.
    std::fprintf(stdout, "listening on %s:%u\nsource: %s\n", qPrintable(host),
                 static_cast<unsigned>(port), source->describe().constData());
    std::fflush(stdout);
    quotesite::LogNote("serving quotes from source " + source->describe() + " on " +
                       host.toLatin1() + ':' + QByteArray::number(port));
    return app.exec();
}
