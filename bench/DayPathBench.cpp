// The quote site's day's path at scale, through its own DayStore and DayHistory:
// - the database's size per symbol-day after DAYS trading days of every minute of 500 symbols
//   (written as the site writes them: one transaction a minute), goal under 10 KB;
// - the time to write a minute of 2,000 symbols on the store's thread (goal under 20 ms), and what
//   handing that minute over costs the answering thread;
// - the time to read a symbol's day and write its CSV, as /q/day does (goal under 5 ms).
// Before it prints a figure it checks that a day read back holds every minute written, with its
// prices. Usage: day_path_bench [--days N] [--folder DIR]   (default 21 days, a temporary folder)
#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/history/DayHistory.h"
#include "quotesite/history/DayStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using quotesite::DayPoint;
using quotesite::SymbolPoint;
using Clock = std::chrono::steady_clock;

constexpr int kSymbols = 500;
constexpr int kMinuteSymbols = 2000;
constexpr int kSessionMinutes = 391;  // 9:30 to 16:00, both included
constexpr int kMinutesTimed = 200;
constexpr int kReadsTimed = 400;
// Minutes handed over back to back: within what the store lets wait (kMaxPendingHistoryPoints).
constexpr int kHandsTimed = 50;
constexpr double kSizeGoalBytes = 10 * 1024;
constexpr double kWriteGoalMs = 20;
constexpr double kReadGoalMs = 5;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// Symbols as the pages name them: one to five capitals.
std::vector<QByteArray> Names(int count) {
    std::vector<QByteArray> names;
    for (int i = 0; i < count; ++i) {
        QByteArray name;
        for (int n = i; name.isEmpty() || n > 0; n /= 26) {
            name.prepend(static_cast<char>('A' + n % 26));
        }
        names.push_back(name + "X");
    }
    return names;
}

// A market of random walks: prices in cents a few cents apart from minute to minute, the day's
// volume growing, as the sources serve them.
class Walks {
  public:
    explicit Walks(int symbols)
        : names_(Names(symbols)), cents_(names_.size()), volume_(names_.size()) {
        std::uniform_int_distribution<qint64> start(500, 60000);
        for (qint64& cents : cents_) {
            cents = start(random_);
        }
    }
    void newDay() { std::fill(volume_.begin(), volume_.end(), 0); }
    std::vector<SymbolPoint> minute(qint64 minute) {
        std::vector<SymbolPoint> points;
        points.reserve(names_.size());
        std::uniform_int_distribution<qint64> step(-25, 25);
        std::uniform_int_distribution<qint64> traded(100, 200000);
        for (size_t i = 0; i < names_.size(); ++i) {
            cents_[i] = std::max<qint64>(1, cents_[i] + step(random_));
            volume_[i] += traded(random_);
            points.push_back({names_[i], {minute, cents_[i], volume_[i]}});
        }
        return points;
    }
    const std::vector<QByteArray>& names() const { return names_; }

  private:
    std::mt19937_64 random_{7};
    std::vector<QByteArray> names_;
    std::vector<qint64> cents_;
    std::vector<qint64> volume_;
};

qint64 OpenMinuteOf(const QDate& date) {
    return QDateTime(date, QTime(9, 30), quotesite::NewYorkZone()).toSecsSinceEpoch() / 60;
}

// The trading days (weekdays) that end with the last one before today's.
std::vector<QDate> TradingDays(int count, const QDate& last) {
    std::vector<QDate> days;
    for (QDate day = last; static_cast<int>(days.size()) < count; day = day.addDays(-1)) {
        if (day.dayOfWeek() <= 5) {
            days.insert(days.begin(), day);
        }
    }
    return days;
}

qint64 FileBytes(const QString& path) {
    qint64 bytes = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        bytes += QFileInfo(path + QLatin1String(suffix)).size();
    }
    return bytes;
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "day_path_bench: %s\n", what.c_str());
    return false;
}

// Fills DAYS of 500 symbols minute by minute; checks a day read back; prints the size and the
// read times.
bool SizeAndReads(const QString& folder, int days, const QDate& last) {
    const QString path = QDir(folder).filePath(QStringLiteral("year.sqlite"));
    std::vector<std::vector<SymbolPoint>> lastDay;
    {
        quotesite::DayStore store;
        // Days kept: the calendar days the trading days span, so nothing is dropped.
        const std::vector<QDate> trading = TradingDays(days, last);
        const int span = static_cast<int>(trading.front().daysTo(last)) + 1;
        if (const platform::Status opened = store.open(path, {span, kSymbols}); !opened) {
            return Fail(opened.error());
        }
        Walks walks(kSymbols);
        const Clock::time_point started = Clock::now();
        for (const QDate& day : trading) {
            walks.newDay();
            const qint64 open = OpenMinuteOf(day);
            for (int m = 0; m < kSessionMinutes; ++m) {
                std::vector<SymbolPoint> minute = walks.minute(open + m);
                if (const platform::Status written = store.write(minute); !written) {
                    return Fail(written.error());
                }
                // As the store's thread does after each write.
                if (const platform::Status packed = store.pack(); !packed) {
                    return Fail(packed.error());
                }
                if (day == last) {
                    lastDay.push_back(std::move(minute));
                }
            }
        }
        std::fprintf(stderr, "filled %d days of %d symbols in %.1f s\n", days, kSymbols,
                     Ms(Clock::now() - started) / 1000);
    }
    // Closed and opened again, as a site started later reads it.
    quotesite::DayStore store;
    if (const platform::Status opened = store.open(path, {3660, kSymbols}); !opened) {
        return Fail(opened.error());
    }
    const QByteArray probe = lastDay.front()[kSymbols / 2].symbol;
    const platform::Result<quotesite::DayPath> read = store.readDay(probe);
    if (!read || read.value().points.size() != static_cast<size_t>(kSessionMinutes)) {
        return Fail("the day read back is not the day written: " +
                    (read ? std::to_string(read.value().points.size()) + " points" : read.error()));
    }
    for (int m = 0; m < kSessionMinutes; ++m) {
        if (read.value().points[m] != lastDay[m][kSymbols / 2].point) {
            return Fail("minute " + std::to_string(m) + " of the day read back differs");
        }
    }
    const double perSymbolDay =
        static_cast<double>(FileBytes(path)) / (static_cast<double>(days) * kSymbols);

    const QTimeZone zone("America/New_York");
    std::mt19937 pick(3);
    std::vector<double> reads;
    qsizetype csvBytes = 0;
    for (int i = 0; i < kReadsTimed; ++i) {
        const QByteArray& symbol = lastDay.front()[pick() % kSymbols].symbol;
        const Clock::time_point at = Clock::now();
        const platform::Result<quotesite::DayPath> day = store.readDay(symbol);
        const QByteArray csv = quotesite::DayPathCsv(day.value(), zone);
        reads.push_back(Ms(Clock::now() - at));
        csvBytes = csv.size();
    }
    std::printf(
        "| size per symbol-day, %d trading days of %d symbols, every minute (bytes; %.1f MB "
        "in all) | %.0f | < %.0f | %s |\n",
        days, kSymbols, static_cast<double>(FileBytes(path)) / 1e6, perSymbolDay, kSizeGoalBytes,
        perSymbolDay < kSizeGoalBytes ? "yes" : "NO");
    std::printf(
        "| read a day and write its CSV, %d minutes, %lld bytes (ms; median / 95th / "
        "first read after opening) | %.2f / %.2f / %.2f | < %.0f | %s |\n",
        kSessionMinutes, static_cast<long long>(csvBytes), Percentile(reads, 0.5),
        Percentile(reads, 0.95), reads.front(), kReadGoalMs,
        Percentile(reads, 0.95) < kReadGoalMs ? "yes" : "NO");
    return true;
}

// A minute of 2,000 symbols into a store that holds a day of them already: the write on the
// store's thread, and the hand-over on the calling thread.
bool MinuteWrites(const QString& folder, const QDate& day) {
    const QString path = QDir(folder).filePath(QStringLiteral("minutes.sqlite"));
    Walks walks(kMinuteSymbols);
    const qint64 open = OpenMinuteOf(day);
    std::vector<double> writes;
    {
        quotesite::DayStore store;
        if (const platform::Status opened = store.open(path, {30, kMinuteSymbols}); !opened) {
            return Fail(opened.error());
        }
        std::vector<double> packs;
        const auto minuteAt = [&](qint64 minute, bool timed) {
            const std::vector<SymbolPoint> points = walks.minute(minute);
            const Clock::time_point at = Clock::now();
            if (const platform::Status written = store.write(points); !written) {
                return Fail(written.error());
            }
            const Clock::time_point between = Clock::now();
            // As the store's thread does after each write.
            if (const platform::Status packed = store.pack(); !packed) {
                return Fail(packed.error());
            }
            const Clock::time_point end = Clock::now();
            if (timed) {
                writes.push_back(Ms(between - at));
                if (end - between > std::chrono::milliseconds(1)) {
                    packs.push_back(Ms(end - between));
                }
            }
            return true;
        };
        // A day of them already, then the next day's first minutes timed.
        for (int m = 0; m < kSessionMinutes; ++m) {
            if (!minuteAt(open - 24 * 60 + m, false)) {
                return false;
            }
        }
        walks.newDay();
        for (int m = 0; m < kMinutesTimed; ++m) {
            if (!minuteAt(open + m, true)) {
                return false;
            }
        }
        // Reads while the latest minutes are not packed yet: today's day of a symbol.
        const QTimeZone zone("America/New_York");
        std::mt19937 pick(5);
        std::vector<double> reads;
        for (int i = 0; i < kReadsTimed; ++i) {
            const QByteArray& symbol = walks.names()[pick() % kMinuteSymbols];
            const Clock::time_point at = Clock::now();
            const platform::Result<quotesite::DayPath> read = store.readDay(symbol);
            if (!read || read.value().points.size() != static_cast<size_t>(kMinutesTimed)) {
                return Fail("today's day read back is not the one written");
            }
            const QByteArray csv = quotesite::DayPathCsv(read.value(), zone);
            reads.push_back(Ms(Clock::now() - at));
        }
        std::printf(
            "| read today's day of one of %d symbols and write its CSV, up to %lld "
            "minutes of all of them not packed yet (ms; median / 95th) | %.2f / %.2f | "
            "< %.0f | %s |\n",
            kMinuteSymbols, static_cast<long long>(quotesite::kHistoryPackMinutes),
            Percentile(reads, 0.5), Percentile(reads, 0.95), kReadGoalMs,
            Percentile(reads, 0.95) < kReadGoalMs ? "yes" : "NO");
        double packed = 0;
        for (const double pack : packs) {
            packed += pack;
        }
        std::printf(
            "| write a minute of %d symbols on the store's thread, one transaction (ms; "
            "median / 95th / most, %d minutes) | %.2f / %.2f / %.2f | < %.0f | %s |\n",
            kMinuteSymbols, kMinutesTimed, Percentile(writes, 0.5), Percentile(writes, 0.95),
            Percentile(writes, 1.0), kWriteGoalMs,
            Percentile(writes, 1.0) < kWriteGoalMs ? "yes" : "NO");
        std::printf(
            "| pack the last minutes of %d symbols into their days, a transaction of its "
            "own (ms; median / most of %zu packings; spread over the %d minutes) | %.1f / "
            "%.1f; %.2f a minute | report | - |\n",
            kMinuteSymbols, packs.size(), kMinutesTimed,
            packs.empty() ? 0.0 : Percentile(packs, 0.5),
            packs.empty() ? 0.0 : Percentile(packs, 1.0), packed / kMinutesTimed);
    }

    // The answering thread's share: a page's figures handed to DayHistory.
    quotesite::HistorySettings settings;
    settings.path = QDir(folder).filePath(QStringLiteral("handed.sqlite"));
    settings.limits = {30, kMinuteSymbols};
    quotesite::DayHistory history(settings);
    if (const platform::Status opened = history.open(); !opened) {
        return Fail(opened.error());
    }
    std::vector<double> hands;
    for (int m = 0; m < kHandsTimed; ++m) {
        quotesite::QuoteBatch batch;
        for (const SymbolPoint& point : walks.minute(open + kMinutesTimed + m)) {
            quotesite::QuoteFigures figures;
            figures.symbol = point.symbol;
            figures.state = quotesite::QuoteState::Trades;
            figures.lastCents = point.point.priceCents;
            figures.volume = point.point.volume;
            figures.tradeTime = QDateTime::fromSecsSinceEpoch(point.point.minute * 60, Qt::UTC);
            batch.quotes.push_back(std::move(figures));
        }
        const Clock::time_point at = Clock::now();
        history.record(batch);
        hands.push_back(Ms(Clock::now() - at));
    }
    std::printf(
        "| hand a minute of %d symbols' figures to the store, on the answering thread "
        "(ms; median / most) | %.3f / %.3f | report | - |\n",
        kMinuteSymbols, Percentile(hands, 0.5), Percentile(hands, 1.0));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int days = 21;
    QString folder;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--days")) {
            days = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--folder")) {
            folder = args[i + 1];
        }
    }
    QTemporaryDir temporary(folder.isEmpty() ? QDir::tempPath() + QStringLiteral("/day-path-XXXXXX")
                                             : folder + QStringLiteral("/day-path-XXXXXX"));
    if (!temporary.isValid()) {
        return Fail("cannot make a folder for the databases") ? 0 : 1;
    }
    const QDate last(2026, 12, 15);
    std::printf("| figure | ours | goal | met |\n| --- | ---: | --- | --- |\n");
    std::fflush(stdout);
    const bool done =
        SizeAndReads(temporary.path(), days, last) && MinuteWrites(temporary.path(), last);
    return done ? 0 : 1;
}
