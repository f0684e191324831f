#pragma once

#include "quotesite/SiteAnswer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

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
    QTimer idle_;
};

// Hands out guarded connections.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
  public:
    using QTcpServer::QTcpServer;

  protected:
    void incomingConnection(qintptr descriptor) override;
};

}  // namespace quotesite
