#pragma once

#include "quotesite/SiteConstants.h"
#include "quotesite/pages/SiteAnswer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <list>

namespace quotesite {

// A connection that watches what the HTTP layer cannot: the size of the request head, a client
// that never finishes its request, and a request the HTTP layer drops as unreadable (it then
// closes the connection without a word). Each of these gets an HTTP error, and the connection
// closes once the client has had the answer.
class GuardedSocket : public QTcpSocket {
    Q_OBJECT
  public:
    explicit GuardedSocket(QObject* parent = nullptr);

    bool answered() const { return answered_; }
    // The request came as HTTP/1.0 (no chunked answer for it).
    bool http10() const { return http10_; }
    // The answer is out and only the close is awaited, or no complete request has arrived in
    // the connection's first moments: it holds a descriptor for nothing under way. A connection
    // just opened is not idle yet, so a burst of real clients does not close its own members.
    bool idle() const {
        return halfClosed_ || (!headComplete_ && !answered_ && opened_.elapsed() >= kMinIdleAgeMs);
    }
    // A full answer has been written; closing is then up to the caller.
    void markAnswered();
    // Answers without a parsed request, stops reading requests, and closes after the answer.
    void refuse(const SiteAnswer& answer, const QByteArray& what);

    void disconnectFromHost() override;

  private:
    void inspectHead();
    void finishRefusal();

    QByteArray head_;
    bool headComplete_ = false;
    bool sawBytes_ = false;
    bool answered_ = false;
    bool halfClosed_ = false;
    bool http10_ = false;
    QTimer idle_;
    QElapsedTimer opened_;
};

// Caps on open client connections.
struct ConnectionLimits {
    int total = 0;
    int perClient = 0;
};

// Hands out guarded connections, at most limits.total at a time and limits.perClient from one
// client address: at a cap the oldest idle connection (of that client, or of anyone) is closed
// to make room, and when none is idle the new one is closed instead. A failed accept (no
// descriptor left) pauses accepting for a moment instead of spinning.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
  public:
    GuardedTcpServer(ConnectionLimits limits, QObject* parent = nullptr);

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    struct Open {
        GuardedSocket* socket;
        QHostAddress peer;
    };
    // Makes room for one more connection from peer; false when none can be closed.
    bool makeRoom(const QHostAddress& peer);
    GuardedSocket* oldestIdle(const QHostAddress* peer) const;
    void forget(QObject* socket);

    ConnectionLimits limits_;
    std::list<Open> open_;  // oldest first
    QHash<QObject*, std::list<Open>::iterator> byObject_;
    QHash<QHostAddress, int> perClient_;
};

}  // namespace quotesite
