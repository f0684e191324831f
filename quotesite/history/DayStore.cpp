#include "quotesite/history/DayStore.h"

#include "quotesite/SiteConstants.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <limits>

namespace quotesite {

namespace {

constexpr char kSqliteDriver[] = "QSQLITE";
constexpr qint64 kNoMinute = std::numeric_limits<qint64>::min();
// The layout of the file; a file of a later layout is left alone.
constexpr int kStoreLayout = 1;

std::atomic<int> storeCount{0};

platform::Status StoreFailed(const QString& what, const QSqlError& error) {
    return platform::Status::Fail((what + QStringLiteral(": ") + error.text()).toStdString());
}

}  // namespace

// The database handle and the statements a store runs again and again, prepared once.
struct DayStore::Queries {
    QSqlDatabase db;
    QSqlQuery keep;
    QSqlQuery find;
    QSqlQuery add;
    QSqlQuery latest;
    QSqlQuery day;
    QSqlQuery dropOlder;
    QSqlQuery dropPoints;
    QSqlQuery dropSymbol;
    QSqlQuery plain;  // one-off statements

    explicit Queries(const QSqlDatabase& database)
        : db(database),
          keep(db),
          find(db),
          add(db),
          latest(db),
          day(db),
          dropOlder(db),
          dropPoints(db),
          dropSymbol(db),
          plain(db) {}

    // Runs a statement without values; a query that read rows is reset so that it holds no
    // snapshot of the file.
    bool run(const char* statement) {
        const bool done = plain.exec(QString::fromLatin1(statement));
        plain.finish();
        return done;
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
    QSqlQuery& q = queries_->plain;
    // Write-ahead logging: a writer killed mid-write leaves the last whole transaction behind.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next() ||
        q.value(0).toString() != QLatin1String("wal")) {
        const QSqlError error = q.lastError();
        q.finish();
        return StoreFailed(path + QStringLiteral(" cannot keep a write-ahead log"), error);
    }
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
        const QSqlError error = q.lastError();
        q.finish();
        return StoreFailed(path + QStringLiteral(" is not a database this site can read"), error);
    }
    const int layout = q.value(0).toInt();
    q.finish();
    if (layout > kStoreLayout) {
        return platform::Status::Fail(path.toStdString() +
                                      " was written by a later quotesite; name another file");
    }
    // Durable against the process's end at any moment; only a power cut may lose the latest
    // minutes. The points sit in one table keyed by symbol and minute, so a day is one range.
    if (!queries_->run("PRAGMA synchronous=NORMAL") ||
        !queries_->run("CREATE TABLE IF NOT EXISTS symbol("
                       "id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE)") ||
        !queries_->run("CREATE TABLE IF NOT EXISTS point(symbol INTEGER NOT NULL, "
                       "minute INTEGER NOT NULL, price INTEGER NOT NULL, volume INTEGER, "
                       "PRIMARY KEY(symbol, minute)) WITHOUT ROWID") ||
        !queries_->run("PRAGMA user_version=1")) {
        return StoreFailed(QStringLiteral("cannot lay out ") + path, q.lastError());
    }
    return prepare();
}

platform::Status DayStore::prepare() {
    Queries& q = *queries_;
    const std::pair<QSqlQuery*, const char*> statements[] = {
        {&q.keep, "INSERT OR REPLACE INTO point(symbol, minute, price, volume) VALUES(?, ?, ?, ?)"},
        {&q.find, "SELECT id FROM symbol WHERE name = ?"},
        {&q.add, "INSERT INTO symbol(name) VALUES(?)"},
        {&q.latest, "SELECT max(minute) FROM point WHERE symbol = ?"},
        {&q.day,
         "SELECT minute, price, volume FROM point WHERE symbol = ? AND minute >= ? AND minute < ? "
         "ORDER BY minute"},
        {&q.dropOlder, "DELETE FROM point WHERE symbol = ? AND minute < ?"},
        {&q.dropPoints, "DELETE FROM point WHERE symbol = ?"},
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
}

platform::Status DayStore::noticeOtherWriters() {
    QSqlQuery& q = queries_->plain;
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next()) {
        const QSqlError error = q.lastError();
        q.finish();
        return StoreFailed(QStringLiteral("cannot read the file's version"), error);
    }
    const qint64 version = q.value(0).toLongLong();
    q.finish();
    if (version != dataVersion_) {
        forget();
        dataVersion_ = version;
    }
    return platform::Succeeded();
}

platform::Result<qint64> DayStore::symbolId(const QByteArray& symbol, bool create) {
    if (const auto known = ids_.constFind(symbol); known != ids_.constEnd()) {
        return platform::Result<qint64>::Ok(*known);
    }
    QSqlQuery& find = queries_->find;
    find.bindValue(0, QString::fromLatin1(symbol));
    if (!find.exec()) {
        return platform::Result<qint64>::Fail(
            StoreFailed(QStringLiteral("cannot look up a symbol"), find.lastError()).error());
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
        return platform::Result<qint64>::Fail(
            StoreFailed(QStringLiteral("cannot add a symbol"), add.lastError()).error());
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

platform::Result<qint64> DayStore::latestMinute(qint64 symbolId) {
    if (const auto known = latest_.constFind(symbolId); known != latest_.constEnd()) {
        return platform::Result<qint64>::Ok(*known);
    }
    QSqlQuery& latest = queries_->latest;
    latest.bindValue(0, symbolId);
    if (!latest.exec() || !latest.next()) {
        return platform::Result<qint64>::Fail(
            StoreFailed(QStringLiteral("cannot read a symbol's latest point"), latest.lastError())
                .error());
    }
    const qint64 minute = latest.value(0).isNull() ? kNoMinute : latest.value(0).toLongLong();
    latest.finish();
    latest_.insert(symbolId, minute);
    return platform::Result<qint64>::Ok(minute);
}

platform::Status DayStore::keepPoint(qint64 symbolId, const DayPoint& point) {
    QSqlQuery& keep = queries_->keep;
    keep.bindValue(0, symbolId);
    keep.bindValue(1, point.minute);
    keep.bindValue(2, point.priceCents);
    keep.bindValue(3, point.volume ? QVariant(*point.volume) : QVariant());
    if (!keep.exec()) {
        return StoreFailed(QStringLiteral("cannot keep a point"), keep.lastError());
    }
    if (const auto known = latest_.find(symbolId); known != latest_.end()) {
        *known = std::max(*known, point.minute);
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

platform::Status DayStore::dropOldDays(qint64 newestMinute) {
    const QDate newest = NewYorkDateOf(newestMinute, zone_);
    if (prunedFor_.isValid() && newest <= prunedFor_) {
        return platform::Succeeded();
    }
    const qint64 cutoff = FirstMinuteOf(newest.addDays(1 - limits_.daysKept), zone_);
    QSqlQuery& q = queries_->plain;
    if (!q.exec(QStringLiteral("SELECT id FROM symbol"))) {
        return StoreFailed(QStringLiteral("cannot list the symbols"), q.lastError());
    }
    std::vector<qint64> ids;
    while (q.next()) {
        ids.push_back(q.value(0).toLongLong());
    }
    q.finish();
    QSqlQuery& dropOlder = queries_->dropOlder;
    for (const qint64 id : ids) {
        dropOlder.bindValue(0, id);
        dropOlder.bindValue(1, cutoff);
        if (!dropOlder.exec()) {
            return StoreFailed(QStringLiteral("cannot drop old days"), dropOlder.lastError());
        }
    }
    if (!queries_->run("DELETE FROM symbol WHERE NOT EXISTS "
                       "(SELECT 1 FROM point WHERE point.symbol = symbol.id)")) {
        return StoreFailed(QStringLiteral("cannot drop symbols without points"), q.lastError());
    }
    // What it knew of the symbols that went is stale now.
    forget();
    prunedFor_ = newest;
    return platform::Succeeded();
}

platform::Status DayStore::dropLeastRecentSymbols() {
    QSqlQuery& q = queries_->plain;
    if (symbolCount_ < 0) {
        if (!q.exec(QStringLiteral("SELECT count(*) FROM symbol")) || !q.next()) {
            const QSqlError error = q.lastError();
            q.finish();
            return StoreFailed(QStringLiteral("cannot count the symbols"), error);
        }
        symbolCount_ = q.value(0).toLongLong();
        q.finish();
    }
    if (symbolCount_ <= limits_.maxSymbols) {
        return platform::Succeeded();
    }
    q.prepare(
        QStringLiteral("SELECT id FROM symbol ORDER BY "
                       "(SELECT max(minute) FROM point WHERE point.symbol = symbol.id) "
                       "LIMIT ?"));
    q.bindValue(0, symbolCount_ - limits_.maxSymbols);
    if (!q.exec()) {
        return StoreFailed(QStringLiteral("cannot find the least recent symbols"), q.lastError());
    }
    std::vector<qint64> ids;
    while (q.next()) {
        ids.push_back(q.value(0).toLongLong());
    }
    q.finish();
    for (const qint64 id : ids) {
        queries_->dropPoints.bindValue(0, id);
        queries_->dropSymbol.bindValue(0, id);
        if (!queries_->dropPoints.exec() || !queries_->dropSymbol.exec()) {
            return StoreFailed(QStringLiteral("cannot drop a symbol"),
                               queries_->dropPoints.lastError());
        }
    }
    forget();
    symbolCount_ = limits_.maxSymbols;
    return platform::Succeeded();
}

platform::Status DayStore::write(const std::vector<SymbolPoint>& points, const DayFill* fill) {
    if (points.empty()) {
        return platform::Succeeded();
    }
    if (!queries_) {
        return platform::Status::Fail("the store is not open");
    }
    qint64 newest = kNoMinute;
    for (const SymbolPoint& point : points) {
        newest = std::max(newest, point.point.minute);
    }
    // A point older than the days kept would only be dropped again.
    const QDate newestDay = std::max(NewYorkDateOf(newest, zone_), prunedFor_);
    const qint64 cutoff = FirstMinuteOf(newestDay.addDays(1 - limits_.daysKept), zone_);
    if (!queries_->run("BEGIN IMMEDIATE")) {
        return StoreFailed(QStringLiteral("cannot start writing"), queries_->plain.lastError());
    }
    const auto kept = [&]() -> platform::Status {
        if (platform::Status noticed = noticeOtherWriters(); !noticed) {
            return noticed;
        }
        addedSymbol_ = false;
        for (const SymbolPoint& point : points) {
            if (point.point.minute < cutoff) {
                continue;
            }
            const platform::Result<qint64> id = symbolId(point.symbol, true);
            if (!id) {
                return platform::Status::Fail(id.error());
            }
            if (fill != nullptr) {
                if (platform::Status filled = fillBefore(id.value(), point, *fill); !filled) {
                    return filled;
                }
            }
            if (platform::Status one = keepPoint(id.value(), point.point); !one) {
                return one;
            }
        }
        if (platform::Status dropped = dropOldDays(newest); !dropped) {
            return dropped;
        }
        return addedSymbol_ ? dropLeastRecentSymbols() : platform::Succeeded();
    }();
    if (!kept || !queries_->run("COMMIT")) {
        platform::Status failed =
            kept ? StoreFailed(QStringLiteral("cannot commit"), queries_->plain.lastError()) : kept;
        // Whether or not the rollback goes through, the file keeps its last whole transaction.
        queries_->run("ROLLBACK");
        forget();
        prunedFor_ = QDate();
        dataVersion_ = -1;
        return failed;
    }
    // This store's own commit leaves the version as it is; another writer's changes it.
    QSqlQuery& q = queries_->plain;
    if (q.exec(QStringLiteral("PRAGMA data_version")) && q.next()) {
        dataVersion_ = q.value(0).toLongLong();
    }
    q.finish();
    return platform::Succeeded();
}

platform::Result<DayPath> DayStore::readDay(const QByteArray& symbol) {
    using DayRead = platform::Result<DayPath>;
    if (!queries_) {
        return DayRead::Fail("the store is not open");
    }
    DayPath path;
    path.symbol = symbol;
    // Read afresh: another process may have changed the file since this store last wrote.
    QSqlQuery& find = queries_->find;
    find.bindValue(0, QString::fromLatin1(symbol));
    if (!find.exec()) {
        return DayRead::Fail(
            StoreFailed(QStringLiteral("cannot look up a symbol"), find.lastError()).error());
    }
    if (!find.next()) {
        find.finish();
        return DayRead::Ok(std::move(path));
    }
    const qint64 id = find.value(0).toLongLong();
    find.finish();
    QSqlQuery& latest = queries_->latest;
    latest.bindValue(0, id);
    if (!latest.exec() || !latest.next()) {
        return DayRead::Fail(
            StoreFailed(QStringLiteral("cannot read a symbol's latest point"), latest.lastError())
                .error());
    }
    const QVariant newest = latest.value(0);
    latest.finish();
    if (newest.isNull()) {
        return DayRead::Ok(std::move(path));
    }
    const QDate date = NewYorkDateOf(newest.toLongLong(), zone_);
    QSqlQuery& day = queries_->day;
    day.bindValue(0, id);
    day.bindValue(1, FirstMinuteOf(date, zone_));
    day.bindValue(2, FirstMinuteOf(date.addDays(1), zone_));
    if (!day.exec()) {
        return DayRead::Fail(
            StoreFailed(QStringLiteral("cannot read the day"), day.lastError()).error());
    }
    while (day.next()) {
        DayPoint point;
        point.minute = day.value(0).toLongLong();
        point.priceCents = day.value(1).toLongLong();
        if (!day.value(2).isNull()) {
            point.volume = day.value(2).toLongLong();
        }
        path.points.push_back(point);
    }
    day.finish();
    return DayRead::Ok(std::move(path));
}

}  // namespace quotesite
