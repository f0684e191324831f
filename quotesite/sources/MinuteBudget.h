#pragma once

#include <QByteArray>
#include <QHash>

#include <deque>

namespace quotesite {

// The upstream requests a source may start in any minute, shared fairly between the client
// networks that ask ("192.0.2.0/24", "2001:db8:1:2::/64"; empty: the site itself): while several
// have asked lately, each may count on an equal share of the minute; a network may spend beyond
// its share only what the others' unspent shares leave, so no client can spend another's share,
// and one alone may spend it all. When the budget is spent, a note in the log now and then says
// so.
class MinuteBudget {
  public:
    MinuteBudget(QByteArray host, int perMinute);

    // A page of the client asked for the source (a client counts as asking for a while after).
    void noteAsked(const QByteArray& client, qint64 nowMs);
    // Whether the client may start one request now.
    bool allows(const QByteArray& client, qint64 nowMs);
    // Takes one request from the budget, for the client; false (nothing taken) when it may not.
    bool spend(const QByteArray& client, qint64 nowMs);
    bool spend(qint64 nowMs) { return spend({}, nowMs); }
    // When the client may next start a request; nowMs when it may now.
    qint64 nextRoomMs(const QByteArray& client, qint64 nowMs);
    qint64 nextRoomMs(qint64 nowMs) { return nextRoomMs({}, nowMs); }

  private:
    struct Client {
        std::deque<qint64> startsMs;  // within the window
        qint64 askedMs = 0;
    };
    void forget(qint64 nowMs);
    // An equal share of the minute between the networks asking lately.
    int share() const;
    // What the other networks may still spend of their shares.
    int reservedBesides(const QByteArray& client) const;

    QByteArray host_;
    int perMinute_;
    std::deque<qint64> recentStartsMs_;
    QHash<QByteArray, Client> clients_;
    qint64 notedMs_ = -1;
};

}  // namespace quotesite
