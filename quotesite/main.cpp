// quotesite: the local quote site. It answers the delayed and real-time quote pages and the
// one-year chart page from a simulated market, from a live public quote source, or from the
// user's own price file, so Ticklane has a quote site on any machine.
#include "platform/ExitStatus.h"
#include "platform/TerminationSignals.h"
#include "quotesite/SiteOptions.h"
#include "quotesite/history/DayHistory.h"
#include "quotesite/history/HistoryLocation.h"
#include "quotesite/history/SimulatedDayFill.h"
#include "quotesite/http/QuoteHttpServer.h"
#include "quotesite/http/RequestLog.h"
#include "quotesite/sources/ListingsLocation.h"
#include "quotesite/sources/MakeSource.h"

#include <QCoreApplication>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

int Fail(const QString& message, platform::ExitStatus status) {
    std::fprintf(stderr, "quotesite: %s\n", qPrintable(message));
    return platform::ToInt(status);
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

// --check-sources: asks the symbol of every source of the chain once, prints the table and
// says by its exit status whether any source answered.
int CheckSources(const quotesite::SiteOptions& options, const quotesite::SiteClock& clock,
                 const quotesite::SourceSetup& setup) {
    platform::Result<std::vector<quotesite::CheckMember>> members =
        quotesite::MakeCheckMembers(options, clock, setup);
    if (!members.ok()) {
        return Fail(QString::fromStdString(members.error()), platform::ExitStatus::Failure);
    }
    std::vector<quotesite::SourceCheck> checks;
    quotesite::RunSourceChecks(members.value(), options.checkSymbol,
                               [&checks](std::vector<quotesite::SourceCheck> done) {
                                   checks = std::move(done);
                                   QCoreApplication::quit();
                               });
    if (checks.size() < members.value().size()) {
        QCoreApplication::exec();
    }
    const QByteArray table = quotesite::CheckTable(checks, options.tsv);
    std::fwrite(table.constData(), 1, static_cast<size_t>(table.size()), stdout);
    std::fflush(stdout);
    return platform::ToInt(quotesite::AnySourceAnswered(checks) ? platform::ExitStatus::Success
                                                                : platform::ExitStatus::Failure);
}

// The day's path, in the database named or in the default place; the simulated market fills its
// day from the open.
platform::Result<std::unique_ptr<quotesite::DayHistory>> KeepHistory(
    const quotesite::SiteOptions& options, const quotesite::SiteClock& clock) {
    using Kept = platform::Result<std::unique_ptr<quotesite::DayHistory>>;
    quotesite::HistorySettings settings;
    settings.path =
        options.historyPath.isEmpty() ? quotesite::DefaultHistoryPath() : options.historyPath;
    settings.limits = {options.historyDays, options.historySymbols};
    if (const platform::Status folder = quotesite::MakeHistoryFolder(settings.path); !folder) {
        return Kept::Fail(folder.error());
    }
    std::unique_ptr<quotesite::DayFill> fill;
    if (options.source == QLatin1String("simulated")) {
        platform::Result<quotesite::Listing> listing = quotesite::LoadListing(options.listingsPath);
        if (!listing.ok()) {
            return Kept::Fail(listing.error());
        }
        fill = std::make_unique<quotesite::SimulatedDayFill>(std::move(listing.value()),
                                                             options.seed, clock);
    }
    auto history = std::make_unique<quotesite::DayHistory>(settings, std::move(fill));
    if (const platform::Status opened = history->open(); !opened) {
        return Kept::Fail(opened.error());
    }
    return Kept::Ok(std::move(history));
}

}  // namespace

int main(int argc, char** argv) {
    // Large blocks (a price file's table, a read file) always come from the system and go back
    // to it when freed: by default the allocator raises this bound after the first such block is
    // freed, and the next ones then stay in its heap, so memory grew with every reload.
    ::mallopt(M_MMAP_THRESHOLD, quotesite::kLargeBlockBytes);
    QCoreApplication app(argc, argv);
    // A client that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    const platform::Result<quotesite::SiteOptions> parsed =
        quotesite::ParseSiteOptions(QCoreApplication::arguments().mid(1));
    if (!parsed.ok()) {
        std::fputs(quotesite::SiteUsage(), stderr);
        return Fail(QString::fromStdString(parsed.error()), platform::ExitStatus::Misuse);
    }
    quotesite::SiteOptions options = parsed.value();
    if (options.help) {
        std::fputs(quotesite::SiteUsage(), stdout);
        return platform::ToInt(platform::ExitStatus::Success);
    }
    if (options.listingsPath.isEmpty()) {
        options.listingsPath =
            quotesite::DefaultListingsPath(QCoreApplication::applicationDirPath());
    }

    quotesite::SiteClock clock;
    if (!options.clockText.isEmpty()) {
        clock.fixed = quotesite::ParseClockText(options.clockText);
    }
    quotesite::SourceSetup setup;
    if (!options.liveSources.isEmpty()) {
        // Every description is read now: one that cannot be read stops the start, naming its
        // file, line and reason.
        platform::Result<quotesite::SourceDescriptions> descriptions =
            quotesite::LoadSourceDescriptions(quotesite::DescriptionFolders(
                QCoreApplication::applicationDirPath(), options.sourcesDirs));
        if (!descriptions.ok()) {
            return Fail(QStringLiteral("a source description cannot be used: ") +
                            QString::fromStdString(descriptions.error()),
                        platform::ExitStatus::Failure);
        }
        setup.descriptions = std::move(descriptions.value());
        if (const std::string undescribed =
                quotesite::UndescribedSource(options, setup.descriptions);
            !undescribed.empty()) {
            return Fail(QString::fromStdString(undescribed), platform::ExitStatus::Misuse);
        }
    }
    // Every key is read now, before the site says where it listens, and never again.
    platform::Result<quotesite::SourceKeys> keys = quotesite::ReadSourceKeys(
        quotesite::KeysFolderOf(options.keysDir, qEnvironmentVariable("CREDENTIALS_DIRECTORY")),
        quotesite::KeyedSourceNames(setup.descriptions));
    if (!keys.ok()) {
        return Fail(QString::fromStdString(keys.error()), platform::ExitStatus::Failure);
    }
    setup.keys = std::move(keys.value());
    if (options.checkSources) {
        return CheckSources(options, clock, setup);
    }
    platform::Result<std::unique_ptr<quotesite::QuoteSource>> made =
        quotesite::MakeSource(options, clock, setup);
    if (!made.ok()) {
        return Fail(QString::fromStdString(made.error()), platform::ExitStatus::Failure);
    }
    const std::unique_ptr<quotesite::QuoteSource> source = std::move(made.value());

    if (!options.accessLog.isEmpty()) {
        if (const QString error = quotesite::OpenAccessLog(options.accessLog); !error.isEmpty()) {
            return Fail(error, platform::ExitStatus::Failure);
        }
    }
    std::unique_ptr<quotesite::DayHistory> history;
    if (options.keepHistory) {
        platform::Result<std::unique_ptr<quotesite::DayHistory>> kept = KeepHistory(options, clock);
        if (!kept.ok()) {
            // A database named on the command line must work; the default place is a convenience.
            if (!options.historyPath.isEmpty()) {
                return Fail(QString::fromStdString(kept.error()), platform::ExitStatus::Failure);
            }
            quotesite::LogNote("keeping no day's path: " + QByteArray::fromStdString(kept.error()));
        } else {
            history = std::move(kept.value());
        }
    }
    const std::unique_ptr<quotesite::RatesSource> rates = quotesite::MakeRates(options, clock);
    quotesite::QuoteHttpServer server(*source);
    server.keepDayPaths(history.get());
    server.serveRates(rates.get());
    const platform::Result<quint16> listening = server.listenGuarded(
        options.address, options.port,
        ConnectionCaps(options.maxConnections, options.maxConnectionsPerClient));
    if (!listening.ok()) {
        return Fail(QStringLiteral("cannot listen on %1:%2: %3")
                        .arg(options.address.toString())
                        .arg(options.port)
                        .arg(QString::fromStdString(listening.error())),
                    platform::ExitStatus::Failure);
    }
    const quint16 port = listening.value();
    // After a burst of clients the allocator keeps the freed memory; give it back now and then.
    QTimer trim;
    QObject::connect(&trim, &QTimer::timeout, [] { ::malloc_trim(0); });
    trim.start(quotesite::kMemoryTrimIntervalMs);
    if (!platform::OnTerminationSignals(&app, {SIGINT, SIGTERM},
                                        [] { QCoreApplication::quit(); })) {
        return Fail(QStringLiteral("cannot install signal handlers"),
                    platform::ExitStatus::Failure);
    }
    const QString host = options.address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(options.address.toString())
                             : options.address.toString();
    // The first line is read by scripts and tests for the port; the second names the source.
    std::fprintf(stdout, "listening on %s:%u\nsource: %s\n", qPrintable(host),
                 static_cast<unsigned>(port), source->describe().constData());
    if (history) {
        std::fprintf(stdout, "day's path: %s\n", qPrintable(history->path()));
    }
    std::fprintf(stdout, "exchange rates: %s\n", rates ? rates->describe().constData() : "none");
    std::fflush(stdout);
    quotesite::LogNote("serving quotes from source " + source->describe() + " on " +
                       host.toLatin1() + ':' + QByteArray::number(port));
    return app.exec();
}
