#pragma once

#include <QByteArray>
#include <QElapsedTimer>

#include <deque>

namespace quotesite {

// The upstream requests a source may start in any minute; when they are spent, a note in the
// log now and then says so.
class MinuteBudget {
  public:
    MinuteBudget(QByteArray host, int perMinute);
    // Takes one request from the budget; false when it is spent.
    bool spend(qint64 nowMs);
    // When the budget next has room for a request; nowMs when it has room now.
    qint64 nextRoomMs(qint64 nowMs) const;

  private:
    QByteArray host_;
    int perMinute_;
    std::deque<qint64> recentStartsMs_;
    qint64 notedMs_ = -1;
};

}  // namespace quotesite
