// The day's path the quote site keeps: the store's bounds and its one figure a minute, the
// simulated market's day filled from the open, /q/day of the real site as CSV, and the database
// across a restart and across a kill while the site writes.
#include "quotesite/SiteClock.h"
#include "quotesite/history/DayStore.h"
#include "quotesite/history/PointPack.h"
#include "quotesite/history/SimulatedDayFill.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/SimulatedSource.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using quotesite::DayPoint;
using quotesite::DayStore;
using quotesite::SymbolPoint;

const QTimeZone& Zone() {
    return quotesite::NewYorkZone();
}

// Minutes since the epoch of a New York date and time.
qint64 NyMinute(const QDate& date, int hour, int minute) {
    return QDateTime(date, QTime(hour, minute), Zone()).toSecsSinceEpoch() / 60;
}

SymbolPoint At(const char* symbol, qint64 minute, qint64 cents, std::optional<qint64> volume = {}) {
    return {symbol, {minute, cents, volume}};
}

// A connection of the test's own to a store's file, as any other process would open it.
class Peek {
  public:
    explicit Peek(const QString& path) : name_(QStringLiteral("peek-%1").arg(++count_)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~Peek() {
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    QVariant one(const QString& statement) const {
        QSqlQuery query(QSqlDatabase::database(name_));
        if (!query.exec(statement) || !query.next()) {
            return {};
        }
        return query.value(0);
    }
    // symbol -> its minutes, oldest first: those packed into their days and those not yet.
    std::map<QByteArray, std::vector<qint64>> minutes() const {
        std::map<QByteArray, std::vector<qint64>> bySymbol;
        QSqlQuery query(QSqlDatabase::database(name_));
        query.exec(
            QStringLiteral("SELECT name, date, points FROM day JOIN symbol ON symbol.id = "
                           "day.symbol"));
        while (query.next()) {
            const QDate date = QDate::fromJulianDay(query.value(1).toLongLong());
            const auto points = quotesite::UnpackPoints(query.value(2).toByteArray(),
                                                        quotesite::FirstMinuteOf(date, Zone()));
            EXPECT_TRUE(points.ok());
            for (const DayPoint& point : points.value()) {
                bySymbol[query.value(0).toByteArray()].push_back(point.minute);
            }
        }
        query.exec(
            QStringLiteral("SELECT name, minute FROM recent JOIN symbol ON symbol.id = "
                           "recent.symbol"));
        while (query.next()) {
            bySymbol[query.value(0).toByteArray()].push_back(query.value(1).toLongLong());
        }
        for (auto& [symbol, minutes] : bySymbol) {
            std::sort(minutes.begin(), minutes.end());
        }
        return bySymbol;
    }

  private:
    static inline int count_ = 0;
    QString name_;
};

std::vector<DayPoint> ReadDay(DayStore& store, const char* symbol) {
    const platform::Result<quotesite::DayPath> day = store.readDay(symbol);
    EXPECT_TRUE(day.ok()) << day.error();
    return day ? day.value().points : std::vector<DayPoint>{};
}

TEST(DayStore, KeepsTheLaterFigureOfAMinuteAndReadsTheLatestDayOldestFirst) {
    testsupport::TempDir dir;
    DayStore store;
    ASSERT_TRUE(store.open(QString::fromStdString(dir.file("h.sqlite")), {30, 100}).ok());
    const QDate monday(2026, 12, 14);
    const QDate tuesday(2026, 12, 15);
    ASSERT_TRUE(store
                    .write({At("IBM", NyMinute(monday, 15, 59), 18000, 900),
                            At("IBM", NyMinute(tuesday, 10, 1), 18120, 2000),
                            At("IBM", NyMinute(tuesday, 9, 30), 18100, 1000)})
                    .ok());
    const std::vector<DayPoint> expected{{NyMinute(tuesday, 9, 30), 18100, 1000},
                                         {NyMinute(tuesday, 10, 1), 18125, std::nullopt}};
    // The same minute again (a later page of it), before and after the points are packed into
    // their days: the later figure stands, whichever way the two are kept.
    for (const bool packFirst : {false, true}) {
        if (packFirst) {
            ASSERT_TRUE(store.pack(true).ok());
        }
        ASSERT_TRUE(store.write({At("IBM", NyMinute(tuesday, 10, 1), 18125)}).ok());
        EXPECT_EQ(ReadDay(store, "IBM"), expected) << packFirst;
        ASSERT_TRUE(store.pack(true).ok());
        EXPECT_EQ(ReadDay(store, "IBM"), expected) << packFirst;
    }
    const std::vector<DayPoint> day = ReadDay(store, "IBM");
    EXPECT_TRUE(ReadDay(store, "MSFT").empty());
    EXPECT_EQ(quotesite::DayPathCsv({"IBM", day}, Zone()),
              "time,price,volume\n"
              "2026-12-15T09:30:00-05:00,181.00,1000\n"
              "2026-12-15T10:01:00-05:00,181.25,\n");
}

TEST(DayStore, DropsTheOldestDaysAndTheLeastRecentSymbolsBeyondItsLimits) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("h.sqlite"));
    DayStore store;
    ASSERT_TRUE(store.open(path, {3, 3}).ok());
    const QDate friday(2026, 12, 18);
    // Six days of one symbol, oldest first: the last three New York days stay.
    for (int back = 5; back >= 0; --back) {
        ASSERT_TRUE(store.write({At("IBM", NyMinute(friday.addDays(-back), 12, 0), 100)}).ok());
        if (back % 2 == 0) {
            ASSERT_TRUE(store.pack(true).ok());  // some days packed, some not yet
        }
    }
    Peek peek(path);
    EXPECT_EQ(peek.minutes()["IBM"],
              (std::vector<qint64>{NyMinute(friday.addDays(-2), 12, 0),
                                   NyMinute(friday.addDays(-1), 12, 0), NyMinute(friday, 12, 0)}));
    // A point older than the days kept is not kept at all.
    ASSERT_TRUE(store.write({At("IBM", NyMinute(friday.addDays(-4), 12, 0), 100)}).ok());
    EXPECT_EQ(peek.minutes()["IBM"].size(), 3U);

    // Three symbols at most: a fourth drops the one whose latest point is oldest.
    const qint64 noon = NyMinute(friday, 12, 0);
    ASSERT_TRUE(store.write({At("MSFT", noon + 1, 100), At("KO", noon + 2, 100)}).ok());
    ASSERT_TRUE(store.write({At("IBM", noon + 3, 100)}).ok());  // IBM is recent again
    ASSERT_TRUE(store.write({At("GE", noon + 4, 100)}).ok());
    std::map<QByteArray, std::vector<qint64>> kept = peek.minutes();
    EXPECT_EQ(kept.count("MSFT"), 0U);
    for (const char* stays : {"IBM", "KO", "GE"}) {
        EXPECT_EQ(kept.count(stays), 1U) << stays;
    }
    EXPECT_EQ(peek.one(QStringLiteral("SELECT count(*) FROM symbol")).toInt(), 3);
    EXPECT_TRUE(ReadDay(store, "MSFT").empty());
}

TEST(DayStore, BeyondItsSymbolsANewcomerStaysAndTheLeastRecentGoesThoughItsDayIsPacked) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("h.sqlite"));
    DayStore store;
    ASSERT_TRUE(store.open(path, {30, 2}).ok());
    const qint64 noon = NyMinute(QDate(2026, 12, 18), 12, 0);
    Peek peek(path);
    const auto kept = [&peek] {
        std::vector<QByteArray> names;
        for (const auto& [symbol, minutes] : peek.minutes()) {
            names.push_back(symbol);
        }
        return names;
    };
    ASSERT_TRUE(store.write({At("IBM", noon, 100), At("MSFT", noon + 1, 100)}).ok());
    ASSERT_TRUE(store.pack(true).ok());  // their day is one row now, later points to come
    ASSERT_TRUE(store.write({At("KO", noon + 2, 100)}).ok());
    EXPECT_EQ(kept(), (std::vector<QByteArray>{"KO", "MSFT"}));
    // Of the same minute, the one kept longest goes, not the one just asked for.
    ASSERT_TRUE(store.pack(true).ok());
    ASSERT_TRUE(store.write({At("GE", noon + 2, 100)}).ok());
    ASSERT_TRUE(store.write({At("T", noon + 2, 100)}).ok());
    EXPECT_EQ(kept(), (std::vector<QByteArray>{"GE", "T"}));
    EXPECT_EQ(ReadDay(store, "T").size(), 1U);
}

TEST(DayStore, RefusesWhatIsNotItsDatabaseAndLeavesItAlone) {
    testsupport::TempDir dir;
    dir.write("text.sqlite", std::string(4096, 'x'));
    {
        Peek later(QString::fromStdString(dir.file("later.sqlite")));
        later.one(QStringLiteral("PRAGMA user_version=9"));
    }
    ASSERT_EQ(::mkdir(dir.file("folder.sqlite").c_str(), 0700), 0);
    for (const char* name : {"text.sqlite", "later.sqlite", "folder.sqlite"}) {
        SCOPED_TRACE(name);
        DayStore store;
        const platform::Status opened =
            store.open(QString::fromStdString(dir.file(name)), {30, 100});
        EXPECT_FALSE(opened.ok());
        EXPECT_FALSE(opened.error().empty());
        EXPECT_FALSE(store.write({At("IBM", 29000000, 100)}).ok());
    }
    EXPECT_EQ(dir.read("text.sqlite"), std::string(4096, 'x'));
}

TEST(PointPack, PointsComeBackAsPackedAndDamageIsRefused) {
    const qint64 day = NyMinute(QDate(2026, 12, 15), 0, 0);
    const std::vector<DayPoint> cases[] = {
        {},
        {{day + 570, 18100, 1000}},
        {{day + 570, 18100, 1000},
         {day + 571, 18050, std::nullopt},
         {day + 600, 2, 999999999999},
         {day + 1439, 9999999999, 0}},
        {{day, 1, std::nullopt}, {day + 1, 1, std::nullopt}},
    };
    for (const std::vector<DayPoint>& points : cases) {
        const QByteArray packed = quotesite::PackPoints(points, day);
        const auto unpacked = quotesite::UnpackPoints(packed, day);
        ASSERT_TRUE(unpacked.ok()) << unpacked.error();
        EXPECT_EQ(unpacked.value(), points);
        if (!packed.isEmpty()) {
            EXPECT_FALSE(quotesite::UnpackPoints(packed.chopped(1), day).ok());
        }
    }
    // A day of minutes a few cents apart, as the sources serve them, takes a few bytes a point.
    std::vector<DayPoint> session;
    for (int m = 0; m < 391; ++m) {
        session.push_back({day + 570 + m, 18000 + (m % 7) * 3, 5000 * (m + 1)});
    }
    EXPECT_LT(quotesite::PackPoints(session, day).size(), 391 * 6);
    // Two points of one minute is not a packing this store writes.
    EXPECT_FALSE(quotesite::UnpackPoints(
                     quotesite::PackPoints({{day + 1, 1, {}}, {day + 1, 2, {}}}, day), day)
                     .ok());
}

struct SimulatedMarket {
    quotesite::Listing listing;
    quotesite::SiteClock clock;

    explicit SimulatedMarket(const QString& now) {
        platform::Result<quotesite::Listing> loaded =
            quotesite::LoadListing(QStringLiteral(TICKLANE_LISTINGS_FILE));
        EXPECT_TRUE(loaded.ok());
        if (loaded) {
            listing = loaded.value();
        }
        clock.fixed = quotesite::ParseClockText(now);
    }
    // The real-time page's figures of a symbol at a New York time of the clock's day.
    quotesite::QuoteFigures at(const QByteArray& symbol, int hour, int minute) const {
        const QDateTime then(clock.now().toTimeZone(Zone()).date(), QTime(hour, minute), Zone());
        return quotesite::SimulatedBatch(listing, 1, then, quotesite::QuotePageKind::RealTime,
                                         {symbol})
            .quotes.front();
    }
};

TEST(DayStore, TheSimulatedMarketsDayIsFilledFromTheOpenWithoutHoles) {
    testsupport::TempDir dir;
    const SimulatedMarket market(QStringLiteral("2026-12-15T11:00:00-05:00"));
    const quotesite::SimulatedDayFill fill(market.listing, 1, market.clock);
    DayStore store;
    ASSERT_TRUE(store.open(QString::fromStdString(dir.file("h.sqlite")), {30, 100}).ok());

    const std::optional<SymbolPoint> now = fill.latest("IBM");
    ASSERT_TRUE(now.has_value());
    ASSERT_TRUE(store.write({*now}, &fill).ok());
    std::vector<DayPoint> day = ReadDay(store, "IBM");
    ASSERT_EQ(day.size(), 91U);  // 9:30 to 11:00
    const QDate date(2026, 12, 15);
    for (size_t i = 0; i < day.size(); ++i) {
        ASSERT_EQ(day[i].minute, NyMinute(date, 9, 30) + static_cast<qint64>(i));
    }
    // Each point is what the real-time page showed at its minute.
    const struct {
        int hour;
        int minute;
        size_t index;
    } samples[] = {{9, 30, 0}, {10, 15, 45}, {11, 0, 90}};
    for (const auto& sample : samples) {
        const quotesite::QuoteFigures shown = market.at("IBM", sample.hour, sample.minute);
        EXPECT_EQ(day[sample.index].priceCents, shown.lastCents) << sample.hour << sample.minute;
        EXPECT_EQ(day[sample.index].volume, shown.volume) << sample.hour << sample.minute;
    }
    // A later page fills the minutes in between, from the packed day; an earlier one adds
    // nothing.
    ASSERT_TRUE(store.pack(true).ok());
    ASSERT_TRUE(store
                    .write({At("IBM", NyMinute(date, 11, 5), 1),
                            At("IBM", day[3].minute, day[3].priceCents, day[3].volume)},
                           &fill)
                    .ok());
    day = ReadDay(store, "IBM");
    ASSERT_EQ(day.size(), 96U);
    EXPECT_EQ(day[93].priceCents, market.at("IBM", 11, 3).lastCents);
    // Not traded here: no made-up day.
    ASSERT_TRUE(store.write({At("LEH", NyMinute(date, 11, 0), 1)}, &fill).ok());
    EXPECT_EQ(ReadDay(store, "LEH").size(), 1U);
}

// The real site, keeping its path in a database of the test's folder.
std::unique_ptr<testsupport::QuoteSiteProcess> SiteOn(const std::string& db,
                                                      const QStringList& extra = {}) {
    auto site = std::make_unique<testsupport::QuoteSiteProcess>(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        QStringList{QStringLiteral("--history-db"), QString::fromStdString(db)} + extra);
    EXPECT_TRUE(site->started()) << site->failure().toStdString();
    return site;
}

sitetest::HttpReply Fetch(quint16 port, const QByteArray& path) {
    return sitetest::ParseReply(sitetest::Exchange(port, sitetest::ReaderRequest(path)).bytes);
}

QList<QByteArray> Lines(const QByteArray& body) {
    QList<QByteArray> lines = body.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

TEST(DayPathSite, AnswersTheDayAsCsvInNewYorkTimeOldestFirst) {
    testsupport::TempDir dir;
    auto site = SiteOn(dir.file("h.sqlite"));
    const sitetest::HttpReply day = Fetch(site->port(), "/q/day?s=ibm");
    ASSERT_EQ(day.status, 200);
    EXPECT_TRUE(day.head.contains("Content-Type: text/csv")) << day.head.toStdString();
    const QList<QByteArray> lines = Lines(day.body);
    ASSERT_EQ(lines.size(), 1 + 301);  // the header, then 9:30 to the clock's 14:30
    EXPECT_EQ(lines[0], "time,price,volume");
    EXPECT_TRUE(lines[1].startsWith("2026-12-15T09:30:00-05:00,"));
    QDateTime previous;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(',');
        ASSERT_EQ(fields.size(), 3) << lines[i].toStdString();
        const QDateTime time = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODate);
        ASSERT_TRUE(time.isValid() && time.offsetFromUtc() == -5 * 3600) << lines[i].toStdString();
        ASSERT_TRUE(!previous.isValid() || previous.secsTo(time) == 60);
        previous = time;
    }
    // The last point is the trade the real-time page shows now.
    const SimulatedMarket market(QString::fromLatin1(testsupport::kDefaultClock));
    const quotesite::QuoteFigures now = market.at("IBM", 14, 30);
    const QByteArray price = QByteArray::number(static_cast<double>(now.lastCents) / 100, 'f', 2);
    EXPECT_EQ(lines.back(), "2026-12-15T14:30:00-05:00," + price + ',' +
                                QByteArray::number(now.volume.value_or(-1)));

    const struct {
        const char* path;
        int status;
        const char* says;
    } cases[] = {
        {"/q/day", 400, "No symbol"},
        {"/q/day?s=NOSUCH", 200, "time,price,volume\n"},
        {"/q/day?s=LEH", 200, "time,price,volume\n"},  // delisted: nothing traded
    };
    for (const auto& c : cases) {
        const sitetest::HttpReply reply = Fetch(site->port(), c.path);
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_TRUE(reply.body.contains(c.says)) << c.path << ": " << reply.body.toStdString();
    }
    testsupport::QuoteSiteProcess none;  // --no-history
    const sitetest::HttpReply notKept = Fetch(none.port(), "/q/day?s=IBM");
    EXPECT_EQ(notKept.status, 404);
    EXPECT_TRUE(notKept.body.contains("keeps no day's path"));
}

TEST(DayPathSite, BeyondItsSymbolsTheSymbolAskedLongestAgoGoesAndTheNewOneHasItsDay) {
    testsupport::TempDir dir;
    auto site =
        SiteOn(dir.file("h.sqlite"), {QStringLiteral("--history-symbols"), QStringLiteral("2")});
    constexpr qsizetype kWholeDay = 1 + 301;  // the header, then 9:30 to the clock's 14:30
    for (const char* symbol : {"IBM", "MSFT", "KO"}) {
        EXPECT_EQ(Lines(Fetch(site->port(), QByteArray("/q/day?s=") + symbol).body).size(),
                  kWholeDay)
            << symbol;
    }
    // Each answer came once the day was written: the bound has been applied by now.
    EXPECT_EQ(Fetch(site->port(), "/q/day?s=MSFT").body.count('\n'), kWholeDay);
    Peek peek(QString::fromStdString(dir.file("h.sqlite")));
    EXPECT_EQ(peek.one(QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM symbol "
                                      "ORDER BY name)"))
                  .toString(),
              QStringLiteral("KO,MSFT"));
}

TEST(DayPathSite, ThePathOfThePricesServedSurvivesARestart) {
    testsupport::TempDir dir;
    const std::string db = dir.file("h.sqlite");
    const QStringList priceFile{QStringLiteral("--source"),
                                QString::fromStdString("csv:" + dir.file("prices.csv"))};
    dir.write("prices.csv",
              "symbol,price,previous close,time,volume\n"
              "IBM,181.50,180.00,2026-12-15 10:31,12000\n");
    {
        auto site = SiteOn(db, priceFile);
        ASSERT_EQ(Fetch(site->port(), "/q/cq?s=IBM&d=v1").status, 200);
        EXPECT_EQ(site->stop(), 0);
    }
    // A price file keeps only what it served: the new site has not served yet.
    dir.write("prices.csv",
              "symbol,price,previous close,time,volume\n"
              "IBM,182.00,180.00,2026-12-15 10:32,15000\n");
    auto site = SiteOn(db, priceFile);
    EXPECT_EQ(Fetch(site->port(), "/q/day?s=IBM").body,
              "time,price,volume\n2026-12-15T10:31:00-05:00,181.50,12000\n");
    ASSERT_EQ(Fetch(site->port(), "/q/cq?s=IBM&d=e").status, 200);
    EXPECT_EQ(Fetch(site->port(), "/q/day?s=IBM").body,
              "time,price,volume\n"
              "2026-12-15T10:31:00-05:00,181.50,12000\n"
              "2026-12-15T10:32:00-05:00,182.00,15000\n");
}

TEST(DayPathSite, AKillWhileWritingLeavesWholeDaysThatARestartCompletes) {
    const SimulatedMarket market(QString::fromLatin1(testsupport::kDefaultClock));
    std::vector<QByteArray> traded;
    for (const quotesite::ListedSymbol& listed : market.listing.symbols) {
        if (listed.status == quotesite::ListingStatus::Active) {
            traded.push_back(listed.symbol);
        }
    }
    ASSERT_GT(traded.size(), 300U);
    constexpr size_t kPerPage = 50;
    constexpr size_t kDayMinutes = 301;  // 9:30 to 14:30
    int cutShort = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        testsupport::TempDir dir;
        const std::string db = dir.file("h.sqlite");
        auto site = SiteOn(db);
        // Every traded symbol at once, a page each 50: hundreds of thousands of points to fill.
        std::vector<int> clients;
        for (size_t from = 0; from < traded.size(); from += kPerPage) {
            QByteArray path("/q/cq?s=");
            for (size_t i = from; i < std::min(traded.size(), from + kPerPage); ++i) {
                path.append(traded[i]).append(i + 1 < traded.size() ? "," : "");
            }
            const int fd = sitetest::ConnectLoopback(site->port());
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(sitetest::SendAll(fd, sitetest::ReaderRequest(path + "&d=e")));
            clients.push_back(fd);
        }
        // Killed as soon as the first points are on disk, while the rest are being written.
        {
            Peek peek(QString::fromStdString(db));
            QElapsedTimer waited;
            waited.start();
            while (peek.one(QStringLiteral("SELECT count(*) FROM symbol")).toInt() == 0 &&
                   waited.elapsed() < 20000) {
                QThread::usleep(200);
            }
        }
        EXPECT_EQ(site->stop(SIGKILL), -1);
        for (const int fd : clients) {
            ::close(fd);
        }
        {
            Peek peek(QString::fromStdString(db));
            EXPECT_EQ(peek.one(QStringLiteral("PRAGMA integrity_check")).toString(), "ok");
            const std::map<QByteArray, std::vector<qint64>> kept = peek.minutes();
            EXPECT_FALSE(kept.empty());
            for (const auto& [symbol, minutes] : kept) {
                ASSERT_EQ(minutes.size(), kDayMinutes) << symbol.toStdString();
                ASSERT_EQ(minutes.back() - minutes.front(), qint64{kDayMinutes} - 1);
            }
            cutShort += kept.size() < traded.size() ? 1 : 0;
        }
        // Started again, the site reads what was kept and fills what was lost.
        auto again = SiteOn(db);
        for (const QByteArray& symbol : {traded.front(), traded.back()}) {
            EXPECT_EQ(Lines(Fetch(again->port(), "/q/day?s=" + symbol).body).size(),
                      qsizetype{1 + kDayMinutes})
                << symbol.toStdString();
        }
    }
    // The kills came while the site was still writing, not after.
    EXPECT_GT(cutShort, 0);
}

}  // namespace
