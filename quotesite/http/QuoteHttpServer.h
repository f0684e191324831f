#pragma once

#include "platform/Result.h"
#include "quotesite/http/OpenConnections.h"
#include "quotesite/http/Readiness.h"
#include "quotesite/http/SiteMetrics.h"
#include "quotesite/pages/PageMemo.h"
#include "quotesite/pages/SiteAnswer.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class QSocketNotifier;

namespace quotesite {

struct RequestHead;
class DayHistory;

// The quote site over HTTP on plain descriptors: one epoll set, watched by the event loop,
// holds the listening socket and every connection waiting to be read or written, so a
// connection costs a few system calls and no object of its own. Each connection carries one
// request; every answer is written with "Connection: close" and a chunked body (an HTTP/1.0
// client gets it whole, with its length), and the connection is closed after it. A page whose
// figures the source gives later is written when they come. /livez, /readyz and /metrics tell
// whoever runs the site how it goes, from what it counted, without asking the source.
class QuoteHttpServer : public QObject {
    Q_OBJECT
  public:
    explicit QuoteHttpServer(QuoteSource& source, QObject* parent = nullptr);
    ~QuoteHttpServer() override;

    // Listens on address and port (0: any free port) with connections under the given caps;
    // gives the port, or the system's reason ("bind: Address already in use").
    platform::Result<quint16> listenGuarded(const QHostAddress& address, quint16 port,
                                            ConnectionLimits limits);
    // Keeps the day's path of the figures served in history and answers /q/day from it; without
    // one, /q/day answers that none is kept.
    void keepDayPaths(DayHistory* history) { history_ = history; }
    // Answers /q/fx from rates (counted in /metrics); without one, /q/fx answers that none are
    // served.
    void serveRates(RatesSource* rates) { rates_ = rates; }

  private:
    // What an answer is counted as in the metrics.
    struct Served {
        const char* page = "other";
        bool timed = false;  // a quote or chart page: its time goes into the histogram
        qint64 startedNs = 0;
    };
    // A request whose answer the source gives later.
    struct Awaited {
        QPointer<QuoteHttpServer> server;
        int fd = -1;
        quint64 serial = 0;
        PeerAddress peer;
        QByteArray line;
        Served served;
        // The connection, still waiting for its answer; none (and the request counted as given
        // up by the client) when it is gone.
        Connection* connection() const;
    };

    void onEvents();
    void acceptAll();
    void pauseAccepting();
    void resumeAccepting();
    // Takes the connection that waits for room once there is some (or refuses it after a while).
    void admitHeld();
    // Closes a new connection for which there is no room.
    void refuseConnection(int fd, const PeerAddress& peer);
    void onReadable(Connection& connection);
    void onHead(Connection& connection, QByteArrayView bytes, qsizetype end);
    void onRequest(Connection& connection, const RequestHead& head);
    SiteAnswer healthAnswer(HealthPath path, bool isGet);
    // Writes the answer, counts and logs it; the connection closes once it is out.
    void answer(Connection& connection, const SiteAnswer& answer, const QByteArray& line,
                const Served& served);
    void send(Connection& connection, int status, QByteArray response, const QByteArray& line,
              const Served& served);
    // Answers a request refused from its head (line: its request line when one was read), and
    // reads on until the client closes (or a moment).
    void refuse(Connection& connection, Refusal cause, const QByteArray& line);
    // Puts the connection in its writing phase, with the answer in connection.out.
    void startWriting(Connection& connection);
    // Keeps the memory of answers waiting for slow clients under its cap.
    void shedHeldAnswers(const Connection& writing);
    // Writes what is left of the answer; closes (or lingers) once it is out.
    void flush(Connection& connection);
    void watch(Connection& connection, unsigned events);
    void sweep();
    // Lets the readiness note what the sources did since it last looked.
    void lookAtSources();
    void count(const Served& served, int status);

    QuoteSource& source_;
    DayHistory* history_ = nullptr;
    RatesSource* rates_ = nullptr;
    SiteMetrics metrics_;
    PageMemo pages_;
    Readiness readiness_;
    std::unique_ptr<OpenConnections> connections_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    bool acceptPaused_ = false;
    int waitingPages_ = 0;  // quote and chart pages whose source has not answered yet
    // A connection accepted when every slot was taken by one too young to close: it waits for
    // room with accepting paused, the next ones in the system's queue behind it.
    struct Held {
        int fd = -1;
        PeerAddress peer;
        qint64 sinceMs = 0;
    };
    std::optional<Held> held_;
    qint64 lastLookMs_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer sweepTimer_;
    std::unique_ptr<char[]> readBuffer_;
};

}  // namespace quotesite
