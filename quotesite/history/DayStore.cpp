#include "quotesite/history/DayStore.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/history/PointPack.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

namespace quotesite {

namespace {

constexpr char kSqliteDriver[] = "QSQLITE";
constexpr qint64 kNoMinute = std::numeric_limits<qint64>::min();
// The layout of the file: 1 kept a row a point in the order of symbols, 2 packs them into days.
// A file of a later layout is left alone.
constexpr int kStoreLayout = 2;

std::atomic<int> storeCount{0};

platform::Status StoreFailed(const QString& what, const QSqlError& error) {
    return platform::Status::Fail((what + QStringLiteral(": ") + error.text()).toStdString());
}

template <typename T>
platform::Result<T> Failed(const QString& what, const QSqlError& error) {
    return platform::Result<T>::Fail(StoreFailed(what, error).error());
}

DayPoint PointOfRow(const QSqlQuery& row, int first) {
    DayPoint point;
    point.minute = row.value(first).toLongLong();
    point.priceCents = row.value(first + 1).toLongLong();
    if (!row.value(first + 2).isNull()) {
        point.volume = row.value(first + 2).toLongLong();
    }
    return point;
}

}  // namespace

// The database handle and the statements a store runs again and again, prepared once.
struct DayStore::Queries {
    QSqlDatabase db;
    QSqlQuery keep;
    QSqlQuery find;
    QSqlQuery add;
    QSqlQuery recentOf;
    QSqlQuery recentLatest;
    QSqlQuery dayLatest;
    QSqlQuery dayOf;
    QSqlQuery putDay;
    QSqlQuery dropOlderDays;
    QSqlQuery dropRecentOf;
    QSqlQuery dropDaysOf;
    QSqlQuery dropSymbol;
    QSqlQuery plain;  // one-off statements

    explicit Queries(const QSqlDatabase& database)
        : db(database),
          keep(db),
          find(db),
          add(db),
          recentOf(db),
          recentLatest(db),
          dayLatest(db),
          dayOf(db),
          putDay(db),
          dropOlderDays(db),
          dropRecentOf(db),
          dropDaysOf(db),
          dropSymbol(db),
          plain(db) {}

    // Runs a statement without values; a query that read rows is reset so that it holds no
    // snapshot of the file.
    bool run(const char* statement) {
        const bool done = plain.exec(QString::fromLatin1(statement));
        plain.finish();
        return done;
    }
    // The first column of the one row a statement gives (null: no row or no value).
    platform::Result<QVariant> one(const char* statement) {
        if (!plain.exec(QString::fromLatin1(statement))) {
            return Failed<QVariant>(QString::fromLatin1(statement), plain.lastError());
        }
        const QVariant value = plain.next() ? plain.value(0) : QVariant();
        plain.finish();
        return platform::Result<QVariant>::Ok(value);
    }
};

DayStore::DayStore()
    : connection_(QStringLiteral("quotesite-day-store-%1").arg(storeCount.fetch_add(1))),
      zone_("America/New_York") {}

DayStore::~DayStore() {
    if (queries_) {
        queries_->db.close();
        queries_.reset();
    }
    QSqlDatabase::removeDatabase(connection_);
}

platform::Status DayStore::open(const QString& path, DayStoreLimits limits) {
    limits_ = limits;
    platform::Status opened = openFile(path);
    if (!opened && queries_) {
        // Nothing is written to a file that could not be used.
        queries_->db.close();
        queries_.reset();
    }
    return opened;
}

platform::Status DayStore::openFile(const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(kSqliteDriver), connection_);
    if (!db.isValid()) {
        return platform::Status::Fail(
            "Qt SQL has no SQLite driver here (Debian package libqt6sql6-sqlite)");
    }
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kHistoryBusyTimeoutMs));
    if (!db.open()) {
        return StoreFailed(QStringLiteral("cannot open ") + path, db.lastError());
    }
    queries_ = std::make_unique<Queries>(db);
    // Write-ahead logging: a writer killed mid-write leaves the last whole transaction behind.
    const platform::Result<QVariant> journal = queries_->one("PRAGMA journal_mode=WAL");
    if (!journal || journal.value().toString() != QLatin1String("wal")) {
        return platform::Status::Fail(path.toStdString() + " cannot keep a write-ahead log" +
                                      (journal ? std::string() : ": " + journal.error()));
    }
    const platform::Result<QVariant> layout = queries_->one("PRAGMA user_version");
    if (!layout) {
        return platform::Status::Fail(path.toStdString() +
                                      " is not a database this site can read: " + layout.error());
    }
    if (layout.value().toInt() > kStoreLayout) {
        return platform::Status::Fail(path.toStdString() +
                                      " was written by a later quotesite; name another file");
    }
    // Durable against the process's end at any moment; only a power cut may lose the latest
    // minutes. The points of the last minutes lie in the order of time, the older ones one row a
    // symbol and day.
    if (!queries_->run("PRAGMA synchronous=NORMAL") || !queries_->run("BEGIN IMMEDIATE")) {
        return StoreFailed(QStringLiteral("cannot lay out ") + path, queries_->plain.lastError());
    }
    const bool laidOut =
        queries_->run(
            "CREATE TABLE IF NOT EXISTS symbol("
            "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)") &&
        queries_->run(
            "CREATE TABLE IF NOT EXISTS recent(minute INTEGER NOT NULL, "
            "symbol INTEGER NOT NULL, price INTEGER NOT NULL, volume INTEGER, "
            "PRIMARY KEY(minute, symbol)) WITHOUT ROWID") &&
        queries_->run(
            "CREATE TABLE IF NOT EXISTS day(id INTEGER PRIMARY KEY, "
            "symbol INTEGER NOT NULL, date INTEGER NOT NULL, points BLOB NOT NULL, "
            "UNIQUE(symbol, date))") &&
        // The first layout's points join the recent ones, to be packed with them.
        (layout.value().toInt() != 1 ||
         (queries_->run("INSERT OR REPLACE INTO recent(minute, symbol, price, volume) "
                        "SELECT minute, symbol, price, volume FROM point") &&
          queries_->run("DROP TABLE point"))) &&
        queries_->run("PRAGMA user_version=2") && queries_->run("COMMIT");
    if (!laidOut) {
        const QSqlError error = queries_->plain.lastError();
        queries_->run("ROLLBACK");
        return StoreFailed(QStringLiteral("cannot lay out ") + path, error);
    }
    return prepare();
}

platform::Status DayStore::prepare() {
    Queries& q = *queries_;
    const std::pair<QSqlQuery*, const char*> statements[] = {
        {&q.keep,
         "INSERT OR REPLACE INTO recent(minute, symbol, price, volume) VALUES(?, ?, ?, ?)"},
        {&q.find, "SELECT id FROM symbol WHERE name = ?"},
        {&q.add, "INSERT INTO symbol(name) VALUES(?)"},
        {&q.recentOf, "SELECT minute, price, volume FROM recent WHERE symbol = ? ORDER BY minute"},
        {&q.recentLatest, "SELECT max(minute) FROM recent WHERE symbol = ?"},
        {&q.dayLatest, "SELECT date, points FROM day WHERE symbol = ? ORDER BY date DESC LIMIT 1"},
        {&q.dayOf, "SELECT points FROM day WHERE symbol = ? AND date = ?"},
        {&q.putDay, "INSERT OR REPLACE INTO day(symbol, date, points) VALUES(?, ?, ?)"},
        {&q.dropOlderDays, "DELETE FROM day WHERE symbol = ? AND date < ?"},
        {&q.dropRecentOf, "DELETE FROM recent WHERE symbol = ?"},
        {&q.dropDaysOf, "DELETE FROM day WHERE symbol = ?"},
        {&q.dropSymbol, "DELETE FROM symbol WHERE id = ?"},
    };
    for (const auto& [query, text] : statements) {
        if (!query->prepare(QString::fromLatin1(text))) {
            return StoreFailed(QStringLiteral("cannot prepare the store's statements"),
                               query->lastError());
        }
    }
    return platform::Succeeded();
}

void DayStore::forget() {
    ids_.clear();
    latest_.clear();
    symbolCount_ = -1;
    recentRows_ = -1;
}

platform::Status DayStore::noticeOtherWriters() {
    const platform::Result<QVariant> version = queries_->one("PRAGMA data_version");
    if (!version) {
        return platform::Status::Fail(version.error());
    }
    if (version.value().toLongLong() != dataVersion_) {
        forget();
        dataVersion_ = version.value().toLongLong();
    }
    return platform::Succeeded();
}

platform::Status DayStore::transaction(const std::function<platform::Status()>& work) {
    if (!queries_) {
        return platform::Status::Fail("the store is not open");
    }
    if (!queries_->run("BEGIN IMMEDIATE")) {
        return StoreFailed(QStringLiteral("cannot start writing"), queries_->plain.lastError());
    }
    platform::Status done = noticeOtherWriters();
    if (done) {
        done = work();
    }
    if (done && !queries_->run("COMMIT")) {
        done = StoreFailed(QStringLiteral("cannot commit"), queries_->plain.lastError());
    }
    if (!done) {
        // Whether or not the rollback goes through, the file keeps its last whole transaction.
        queries_->run("ROLLBACK");
        forget();
        prunedFor_ = QDate();
        dataVersion_ = -1;
        return done;
    }
    // This store's own commit leaves the version as it is; another writer's changes it.
    const platform::Result<QVariant> version = queries_->one("PRAGMA data_version");
    dataVersion_ = version ? version.value().toLongLong() : -1;
    return done;
}

platform::Result<qint64> DayStore::symbolId(const QByteArray& symbol, bool create) {
    if (const auto known = ids_.constFind(symbol); known != ids_.constEnd()) {
        return platform::Result<qint64>::Ok(*known);
    }
    QSqlQuery& find = queries_->find;
    find.bindValue(0, QString::fromLatin1(symbol));
    if (!find.exec()) {
        return Failed<qint64>(QStringLiteral("cannot look up a symbol"), find.lastError());
    }
    if (find.next()) {
        const qint64 id = find.value(0).toLongLong();
        find.finish();
        ids_.insert(symbol, id);
        return platform::Result<qint64>::Ok(id);
    }
    find.finish();
    if (!create) {
        return platform::Result<qint64>::Ok(-1);
    }
    QSqlQuery& add = queries_->add;
    add.bindValue(0, QString::fromLatin1(symbol));
    if (!add.exec()) {
        return Failed<qint64>(QStringLiteral("cannot add a symbol"), add.lastError());
    }
    const qint64 id = add.lastInsertId().toLongLong();
    ids_.insert(symbol, id);
    latest_.insert(id, kNoMinute);
    if (symbolCount_ >= 0) {
        ++symbolCount_;
    }
    addedSymbol_ = true;
    return platform::Result<qint64>::Ok(id);
}

platform::Result<std::vector<DayPoint>> DayStore::packedDay(qint64 symbolId, const QDate& date) {
    using Points = platform::Result<std::vector<DayPoint>>;
    QSqlQuery& dayOf = queries_->dayOf;
    dayOf.bindValue(0, symbolId);
    dayOf.bindValue(1, date.toJulianDay());
    if (!dayOf.exec()) {
        return Failed<std::vector<DayPoint>>(QStringLiteral("cannot read a day"),
                                             dayOf.lastError());
    }
    if (!dayOf.next()) {
        dayOf.finish();
        return Points::Ok({});
    }
    const QByteArray packed = dayOf.value(0).toByteArray();
    dayOf.finish();
    return UnpackPoints(packed, FirstMinuteOf(date, zone_));
}

platform::Result<qint64> DayStore::latestMinute(qint64 symbolId) {
    if (const auto known = latest_.constFind(symbolId); known != latest_.constEnd()) {
        return platform::Result<qint64>::Ok(*known);
    }
    QSqlQuery& recent = queries_->recentLatest;
    recent.bindValue(0, symbolId);
    if (!recent.exec() || !recent.next()) {
        return Failed<qint64>(QStringLiteral("cannot read a symbol's latest point"),
                              recent.lastError());
    }
    qint64 minute = recent.value(0).isNull() ? kNoMinute : recent.value(0).toLongLong();
    recent.finish();
    QSqlQuery& day = queries_->dayLatest;
    day.bindValue(0, symbolId);
    if (!day.exec()) {
        return Failed<qint64>(QStringLiteral("cannot read a symbol's latest day"), day.lastError());
    }
    if (day.next()) {
        const QDate date = QDate::fromJulianDay(day.value(0).toLongLong());
        const platform::Result<std::vector<DayPoint>> points =
            UnpackPoints(day.value(1).toByteArray(), FirstMinuteOf(date, zone_));
        day.finish();
        if (!points) {
            return platform::Result<qint64>::Fail(points.error());
        }
        if (!points.value().empty()) {
            minute = std::max(minute, points.value().back().minute);
        }
    }
    day.finish();
    latest_.insert(symbolId, minute);
    return platform::Result<qint64>::Ok(minute);
}

platform::Status DayStore::keepPoint(qint64 symbolId, const DayPoint& point) {
    QSqlQuery& keep = queries_->keep;
    keep.bindValue(0, point.minute);
    keep.bindValue(1, symbolId);
    keep.bindValue(2, point.priceCents);
    keep.bindValue(3, point.volume ? QVariant(*point.volume) : QVariant());
    if (!keep.exec()) {
        return StoreFailed(QStringLiteral("cannot keep a point"), keep.lastError());
    }
    if (const auto known = latest_.find(symbolId); known != latest_.end()) {
        *known = std::max(*known, point.minute);
    }
    if (recentRows_ >= 0) {
        ++recentRows_;
    }
    return platform::Succeeded();
}

platform::Status DayStore::fillBefore(qint64 symbolId, const SymbolPoint& point,
                                      const DayFill& fill) {
    const platform::Result<qint64> latest = latestMinute(symbolId);
    if (!latest) {
        return platform::Status::Fail(latest.error());
    }
    const QDate date = NewYorkDateOf(point.point.minute, zone_);
    const qint64 from = std::max(latest.value() == kNoMinute ? kNoMinute : latest.value() + 1,
                                 FirstMinuteOf(date, zone_));
    if (from >= point.point.minute) {
        return platform::Succeeded();
    }
    const int pointMinuteOfDay = MinuteOfDay(point.point.minute, zone_);
    for (const DayFill::Minute& minute :
         fill.between(point.symbol, date, MinuteOfDay(from, zone_), pointMinuteOfDay - 1)) {
        // Counted back from the point: no change of clocks lies between trading minutes.
        const DayPoint filled{point.point.minute - (pointMinuteOfDay - minute.minuteOfDay),
                              minute.priceCents, minute.volume};
        if (platform::Status kept = keepPoint(symbolId, filled); !kept) {
            return kept;
        }
    }
    return platform::Succeeded();
}

platform::Status DayStore::dropOldDays(const QDate& newest) {
    if (prunedFor_.isValid() && newest <= prunedFor_) {
        return platform::Succeeded();
    }
    const QDate first = newest.addDays(1 - limits_.daysKept);
    QSqlQuery& q = queries_->plain;
    q.prepare(QStringLiteral("DELETE FROM recent WHERE minute < ?"));
    q.bindValue(0, FirstMinuteOf(first, zone_));
    if (!q.exec()) {
        return StoreFailed(QStringLiteral("cannot drop old minutes"), q.lastError());
    }
    if (!q.exec(QStringLiteral("SELECT id FROM symbol"))) {
        return StoreFailed(QStringLiteral("cannot list the symbols"), q.lastError());
    }
    std::vector<qint64> ids;
    while (q.next()) {
        ids.push_back(q.value(0).toLongLong());
    }
    q.finish();
    QSqlQuery& dropOlder = queries_->dropOlderDays;
    for (const qint64 id : ids) {
        dropOlder.bindValue(0, id);
        dropOlder.bindValue(1, first.toJulianDay());
        if (!dropOlder.exec()) {
            return StoreFailed(QStringLiteral("cannot drop old days"), dropOlder.lastError());
        }
    }
    if (!queries_->run("DELETE FROM symbol WHERE id NOT IN "
                       "(SELECT symbol FROM day UNION SELECT symbol FROM recent)")) {
        return StoreFailed(QStringLiteral("cannot drop symbols without points"), q.lastError());
    }
    // What it knew of the symbols that went is stale now.
    forget();
    prunedFor_ = newest;
    return platform::Succeeded();
}

platform::Status DayStore::learnLatestMinutes() {
    if (symbolCount_ >= 0 && latest_.size() == symbolCount_) {
        return platform::Succeeded();
    }
    // Every symbol's at once: three reads of the file, not two a symbol.
    QHash<qint64, qint64> latest;
    QSqlQuery& q = queries_->plain;
    if (!q.exec(QStringLiteral("SELECT id FROM symbol"))) {
        return StoreFailed(QStringLiteral("cannot list the symbols"), q.lastError());
    }
    while (q.next()) {
        latest.insert(q.value(0).toLongLong(), kNoMinute);
    }
    q.finish();
    if (!q.exec(QStringLiteral("SELECT symbol, max(minute) FROM recent GROUP BY symbol"))) {
        return StoreFailed(QStringLiteral("cannot read the latest points"), q.lastError());
    }
    while (q.next()) {
        latest.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    }
    q.finish();
    if (!q.exec(QStringLiteral("SELECT day.symbol, day.date, day.points FROM day JOIN "
                               "(SELECT symbol, max(date) AS last FROM day GROUP BY symbol) AS l "
                               "ON l.symbol = day.symbol AND l.last = day.date"))) {
        return StoreFailed(QStringLiteral("cannot read the latest days"), q.lastError());
    }
    while (q.next()) {
        const QDate date = QDate::fromJulianDay(q.value(1).toLongLong());
        const platform::Result<std::vector<DayPoint>> points =
            UnpackPoints(q.value(2).toByteArray(), FirstMinuteOf(date, zone_));
        if (!points) {
            q.finish();
            return platform::Status::Fail(points.error());
        }
        if (!points.value().empty()) {
            qint64& minute = latest[q.value(0).toLongLong()];
            minute = std::max(minute, points.value().back().minute);
        }
    }
    q.finish();
    latest_ = std::move(latest);
    symbolCount_ = latest_.size();
    return platform::Succeeded();
}

platform::Status DayStore::dropLeastRecentSymbols() {
    if (symbolCount_ < 0) {
        const platform::Result<QVariant> count = queries_->one("SELECT count(*) FROM symbol");
        if (!count) {
            return platform::Status::Fail(count.error());
        }
        symbolCount_ = count.value().toLongLong();
    }
    if (symbolCount_ <= limits_.maxSymbols) {
        return platform::Succeeded();
    }
    // Ranked by each symbol's latest point (a packed day by its last point, not by its date),
    // the one kept longest first among those of the same minute, so that a symbol just asked for
    // is never the one to go.
    if (platform::Status known = learnLatestMinutes(); !known) {
        return known;
    }
    std::vector<std::pair<qint64, qint64>> ranked;  // latest minute, symbol row
    ranked.reserve(static_cast<size_t>(latest_.size()));
    for (auto known = latest_.constBegin(); known != latest_.constEnd(); ++known) {
        ranked.emplace_back(known.value(), known.key());
    }
    const auto surplus = static_cast<std::ptrdiff_t>(
        std::min<qint64>(symbolCount_ - limits_.maxSymbols, static_cast<qint64>(ranked.size())));
    std::partial_sort(ranked.begin(), ranked.begin() + surplus, ranked.end());
    ranked.resize(static_cast<size_t>(surplus));
    for (const auto& [minute, id] : ranked) {
        for (QSqlQuery* drop :
             {&queries_->dropRecentOf, &queries_->dropDaysOf, &queries_->dropSymbol}) {
            drop->bindValue(0, id);
            if (!drop->exec()) {
                return StoreFailed(QStringLiteral("cannot drop a symbol"), drop->lastError());
            }
        }
        latest_.remove(id);
    }
    // The rows of the symbols that stay are still known, with their latest points.
    for (auto known = ids_.begin(); known != ids_.end();) {
        known = latest_.contains(*known) ? std::next(known) : ids_.erase(known);
    }
    symbolCount_ = limits_.maxSymbols;
    return platform::Succeeded();
}

platform::Status DayStore::writeAll(const std::vector<SymbolPoint>& points, const DayFill* fill,
                                    qint64 cutoff) {
    addedSymbol_ = false;
    qint64 newest = kNoMinute;
    for (const SymbolPoint& point : points) {
        if (point.point.minute < cutoff) {
            continue;
        }
        newest = std::max(newest, point.point.minute);
        const platform::Result<qint64> id = symbolId(point.symbol, true);
        if (!id) {
            return platform::Status::Fail(id.error());
        }
        if (fill != nullptr) {
            if (platform::Status filled = fillBefore(id.value(), point, *fill); !filled) {
                return filled;
            }
        }
        if (platform::Status kept = keepPoint(id.value(), point.point); !kept) {
            return kept;
        }
    }
    if (newest == kNoMinute) {
        return platform::Succeeded();
    }
    if (platform::Status dropped = dropOldDays(NewYorkDateOf(newest, zone_)); !dropped) {
        return dropped;
    }
    return addedSymbol_ ? dropLeastRecentSymbols() : platform::Succeeded();
}

platform::Status DayStore::write(const std::vector<SymbolPoint>& points, const DayFill* fill) {
    if (points.empty()) {
        return platform::Succeeded();
    }
    qint64 newest = kNoMinute;
    for (const SymbolPoint& point : points) {
        newest = std::max(newest, point.point.minute);
    }
    // A point older than the days kept would only be dropped again.
    const QDate newestDay = std::max(NewYorkDateOf(newest, zone_), prunedFor_);
    const qint64 cutoff = FirstMinuteOf(newestDay.addDays(1 - limits_.daysKept), zone_);
    return transaction([&] { return writeAll(points, fill, cutoff); });
}

platform::Status DayStore::packAll() {
    QSqlQuery& q = queries_->plain;
    if (!q.exec(QStringLiteral(
            "SELECT symbol, minute, price, volume FROM recent ORDER BY symbol, minute"))) {
        return StoreFailed(QStringLiteral("cannot read the points to pack"), q.lastError());
    }
    // Each symbol's points by day, oldest first.
    struct Batch {
        qint64 symbol = -1;
        QDate date;
        std::vector<DayPoint> points;
    };
    std::vector<Batch> batches;
    while (q.next()) {
        const qint64 symbol = q.value(0).toLongLong();
        const DayPoint point = PointOfRow(q, 1);
        const QDate date = NewYorkDateOf(point.minute, zone_);
        if (batches.empty() || batches.back().symbol != symbol || batches.back().date != date) {
            batches.push_back({symbol, date, {}});
        }
        batches.back().points.push_back(point);
    }
    q.finish();
    QSqlQuery& put = queries_->putDay;
    for (const Batch& batch : batches) {
        const platform::Result<std::vector<DayPoint>> packed = packedDay(batch.symbol, batch.date);
        if (!packed) {
            return platform::Status::Fail(packed.error());
        }
        put.bindValue(0, batch.symbol);
        put.bindValue(1, batch.date.toJulianDay());
        put.bindValue(2, PackPoints(MergePoints(packed.value(), batch.points),
                                    FirstMinuteOf(batch.date, zone_)));
        if (!put.exec()) {
            return StoreFailed(QStringLiteral("cannot keep a day"), put.lastError());
        }
    }
    if (!queries_->run("DELETE FROM recent")) {
        return StoreFailed(QStringLiteral("cannot clear the packed points"),
                           queries_->plain.lastError());
    }
    recentRows_ = 0;
    return platform::Succeeded();
}

platform::Status DayStore::pack(bool always) {
    if (!queries_) {
        return platform::Status::Fail("the store is not open");
    }
    if (!always) {
        const platform::Result<QVariant> oldest = queries_->one("SELECT min(minute) FROM recent");
        const platform::Result<QVariant> newest = queries_->one("SELECT max(minute) FROM recent");
        if (!oldest || !newest) {
            return platform::Status::Fail(oldest ? newest.error() : oldest.error());
        }
        if (oldest.value().isNull()) {
            return platform::Succeeded();
        }
        const qint64 first = oldest.value().toLongLong();
        const qint64 last = newest.value().toLongLong();
        if (recentRows_ < 0) {
            const platform::Result<QVariant> rows = queries_->one("SELECT count(*) FROM recent");
            recentRows_ = rows ? rows.value().toLongLong() : 0;
        }
        const bool due = last - first >= kHistoryPackMinutes || recentRows_ >= kHistoryPackRows ||
                         NewYorkDateOf(first, zone_) != NewYorkDateOf(last, zone_);
        if (!due) {
            return platform::Succeeded();
        }
    }
    return transaction([this] { return packAll(); });
}

platform::Result<DayPath> DayStore::readDay(const QByteArray& symbol) {
    using DayRead = platform::Result<DayPath>;
    if (!queries_) {
        return DayRead::Fail("the store is not open");
    }
    DayPath path;
    path.symbol = symbol;
    // Read afresh: another process may have changed the file since this store last wrote. One
    // read transaction, so that a packing in between cannot move a point out of sight.
    if (!queries_->run("BEGIN")) {
        return Failed<DayPath>(QStringLiteral("cannot start reading"), queries_->plain.lastError());
    }
    const auto read = [&]() -> platform::Status {
        QSqlQuery& find = queries_->find;
        find.bindValue(0, QString::fromLatin1(symbol));
        if (!find.exec()) {
            return StoreFailed(QStringLiteral("cannot look up a symbol"), find.lastError());
        }
        if (!find.next()) {
            find.finish();
            return platform::Succeeded();
        }
        const qint64 id = find.value(0).toLongLong();
        find.finish();
        QSqlQuery& recent = queries_->recentOf;
        recent.bindValue(0, id);
        if (!recent.exec()) {
            return StoreFailed(QStringLiteral("cannot read the latest points"), recent.lastError());
        }
        std::vector<DayPoint> latest;
        while (recent.next()) {
            latest.push_back(PointOfRow(recent, 0));
        }
        recent.finish();
        QSqlQuery& day = queries_->dayLatest;
        day.bindValue(0, id);
        if (!day.exec()) {
            return StoreFailed(QStringLiteral("cannot read the latest day"), day.lastError());
        }
        QDate date = day.next() ? QDate::fromJulianDay(day.value(0).toLongLong()) : QDate();
        platform::Result<std::vector<DayPoint>> packed =
            date.isValid() ? UnpackPoints(day.value(1).toByteArray(), FirstMinuteOf(date, zone_))
                           : platform::Result<std::vector<DayPoint>>::Ok({});
        day.finish();
        // Points not packed yet may stand for a later day than the packed ones.
        if (!latest.empty() && NewYorkDateOf(latest.back().minute, zone_) > date) {
            date = NewYorkDateOf(latest.back().minute, zone_);
            packed = packedDay(id, date);
        }
        if (!packed) {
            return platform::Status::Fail(packed.error());
        }
        if (!date.isValid()) {
            return platform::Succeeded();
        }
        const qint64 from = FirstMinuteOf(date, zone_);
        const qint64 to = FirstMinuteOf(date.addDays(1), zone_);
        std::erase_if(latest, [&](const DayPoint& p) { return p.minute < from || p.minute >= to; });
        path.points = MergePoints(packed.value(), latest);
        return platform::Succeeded();
    };
    const platform::Status done = read();
    queries_->run("COMMIT");
    if (!done) {
        return DayRead::Fail(done.error());
    }
    return DayRead::Ok(std::move(path));
}

}  // namespace quotesite
