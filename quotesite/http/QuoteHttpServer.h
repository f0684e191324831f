#pragma once

#include "quotesite/http/GuardedSocket.h"
#include "quotesite/http/Readiness.h"
#include "quotesite/http/SiteMetrics.h"
#include "quotesite/pages/SiteAnswer.h"

#include <QAbstractHttpServer>
#include <QElapsedTimer>

namespace quotesite {

// The quote site over HTTP: Qt HttpServer reads the requests; every answer is written with
// "Connection: close" and a chunked body (an HTTP/1.0 client gets it whole, with its length),
// and the connection is closed after it. A page whose
// figures the source gives later is written when they come. /livez, /readyz and /metrics tell
// whoever runs the site how it goes, from what it counted, without asking the source.
class QuoteHttpServer : public QAbstractHttpServer {
    Q_OBJECT
  public:
    explicit QuoteHttpServer(QuoteSource& source, QObject* parent = nullptr);

    // Listens on address and port (0: any free port) with guarded connections under the given
    // caps; returns the port, or 0 when listening failed.
    quint16 listenGuarded(const QHostAddress& address, quint16 port, ConnectionLimits limits);

  protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

  private:
    // What an answer is counted as in the metrics.
    struct Served {
        const char* page = "other";
        bool timed = false;  // a quote or chart page: its time goes into the histogram
        QElapsedTimer started;
    };

    SiteAnswer healthAnswer(HealthPath path, bool isGet);
    void count(const Served& served, int status);
    void respond(const QHttpServerRequest& request, QTcpSocket* socket, const SiteAnswer& answer,
                 const Served& served);
    // Writes an answer whose request is no longer at hand.
    void respondLater(QTcpSocket* socket, const QByteArray& line, const SiteAnswer& answer,
                      const Served& served);

    QuoteSource& source_;
    SiteMetrics metrics_;
    Readiness readiness_;
};

}  // namespace quotesite
