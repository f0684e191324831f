#pragma once

#include "quotesite/SiteAnswer.h"

#include <QAbstractHttpServer>

namespace quotesite {

// The quote site over HTTP: Qt HttpServer reads the requests; every answer is written with
// "Connection: close" and a chunked body, and the connection is closed after it.
class QuoteHttpServer : public QAbstractHttpServer {
    Q_OBJECT
  public:
    explicit QuoteHttpServer(const SiteContext& site, QObject* parent = nullptr);

    // Listens on address and port (0: any free port) with guarded connections; returns the
    // port, or 0 when listening failed.
    quint16 listenGuarded(const QHostAddress& address, quint16 port);

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    void respond(const QHttpServerRequest& request, QTcpSocket* socket, const SiteAnswer& answer);

    const SiteContext& site_;
};

}  // namespace quotesite
