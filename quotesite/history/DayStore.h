#pragma once

#include "platform/Result.h"
#include "quotesite/history/DayFill.h"
#include "quotesite/history/DayPoints.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <vector>

namespace quotesite {

// How much the store keeps: the points of the last daysKept New York days, of at most
// maxSymbols symbols (the one with the oldest latest point goes first).
struct DayStoreLimits {
    int daysKept = 0;
    int maxSymbols = 0;
};

// The kept points in an SQLite database (Qt SQL's SQLite driver) in write-ahead-log mode, so a
// process killed while it writes loses at most the transaction being written and never the file.
// A minute's points go to a table in the order of time (a minute of thousands of symbols touches
// a few pages), and every few minutes they are packed into one row per symbol and day (a day is
// then one row to read, a few bytes a point). A store belongs to the thread that made it, as its
// Qt SQL connection does; several processes may share one file.
class DayStore {
  public:
    DayStore();
    ~DayStore();
    DayStore(const DayStore&) = delete;
    DayStore& operator=(const DayStore&) = delete;

    // Opens (or creates) the database; why not, when it cannot be used.
    platform::Status open(const QString& path, DayStoreLimits limits);
    // Keeps the points in one transaction, a later figure of a symbol's minute over an earlier
    // one; with a fill, first the minutes of each symbol's day it had not kept before a point;
    // then drops what the limits no longer allow.
    platform::Status write(const std::vector<SymbolPoint>& points, const DayFill* fill = nullptr);
    // Packs the points written since the last packing into their days, in a transaction of its
    // own, once they span a few minutes (or always, when told).
    platform::Status pack(bool always = false);
    // The symbol's points of the New York day of its latest point (none kept: no points).
    platform::Result<DayPath> readDay(const QByteArray& symbol);

  private:
    struct Queries;

    platform::Status openFile(const QString& path);
    platform::Status prepare();
    platform::Status writeAll(const std::vector<SymbolPoint>& points, const DayFill* fill,
                              qint64 cutoff);
    platform::Status keepPoint(qint64 symbolId, const DayPoint& point);
    platform::Result<qint64> symbolId(const QByteArray& symbol, bool create);
    platform::Result<qint64> latestMinute(qint64 symbolId);
    platform::Status fillBefore(qint64 symbolId, const SymbolPoint& point, const DayFill& fill);
    platform::Status packAll();
    platform::Status dropOldDays(const QDate& newest);
    platform::Status dropLeastRecentSymbols();
    // Fills latest_ with every symbol's latest kept minute, unless it holds them all.
    platform::Status learnLatestMinutes();
    // The packed points of a symbol's day (none: empty).
    platform::Result<std::vector<DayPoint>> packedDay(qint64 symbolId, const QDate& date);
    // Forgets what it knows of the file when another process wrote to it since.
    platform::Status noticeOtherWriters();
    void forget();
    platform::Status transaction(const std::function<platform::Status()>& work);

    QString connection_;
    QTimeZone zone_;
    DayStoreLimits limits_;
    std::unique_ptr<Queries> queries_;
    QHash<QByteArray, qint64> ids_;  // symbol -> its row
    QHash<qint64, qint64> latest_;   // symbol row -> its latest kept minute
    qint64 symbolCount_ = -1;        // -1: not counted since the last look
    bool addedSymbol_ = false;       // in the transaction being written
    qint64 recentRows_ = -1;         // points not packed yet (-1: not counted)
    QDate prunedFor_;                // the newest day whose old days were dropped
    qint64 dataVersion_ = -1;        // of the file after this store's last transaction
};

}  // namespace quotesite
