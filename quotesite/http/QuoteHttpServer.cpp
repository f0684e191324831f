#include "quotesite/http/QuoteHttpServer.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/http/ChunkedBody.h"
#include "quotesite/http/GuardedSocket.h"
#include "quotesite/http/RequestLog.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace quotesite {

namespace {

QByteArray MethodName(QHttpServerRequest::Method method) {
    const QMetaEnum names = QMetaEnum::fromType<QHttpServerRequest::Method>();
    const char* name = names.valueToKey(static_cast<int>(method));
    return name != nullptr ? QByteArray(name).toUpper() : QByteArray("UNKNOWN");
}

}  // namespace

QByteArray RequestLine(const QHttpServerRequest& request) {
    const QUrl url = request.url();
    QByteArray line = MethodName(request.method());
    line.append(' ');
    line.append(url.path(QUrl::FullyEncoded).toLatin1());
    if (url.hasQuery()) {
        line.append('?');
        line.append(url.query(QUrl::FullyEncoded).toLatin1());
    }
    return line;
}

QuoteHttpServer::QuoteHttpServer(QuoteSource& source, QObject* parent)
    : QAbstractHttpServer(parent), source_(source) {}

quint16 QuoteHttpServer::listenGuarded(const QHostAddress& address, quint16 port,
                                       ConnectionLimits limits) {
    auto* server = new GuardedTcpServer(limits, this);
    server->setListenBacklogSize(kListenBacklog);
    server->setMaxPendingConnections(kListenBacklog);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

SiteAnswer QuoteHttpServer::healthAnswer(HealthPath path, bool isGet) {
    if (!isGet) {
        return ErrorAnswer(405, "Method Not Allowed", "Only GET is served.");
    }
    switch (path) {
        case HealthPath::Ready: {
            const ReadyVerdict verdict = readiness_.verdict(source_.counters());
            return verdict.ready ? TextAnswer(200, "OK", "ready: " + verdict.reason + '\n')
                                 : TextAnswer(503, "Service Unavailable",
                                              "not ready: " + verdict.reason + '\n');
        }
        case HealthPath::Metrics:
            return TextAnswer(200, "OK", metrics_.exposition(source_.counters()),
                              kMetricsContentType);
        case HealthPath::Live:
        case HealthPath::None:
            break;
    }
    return TextAnswer(200, "OK", "serving\n");
}

namespace {

const char* HealthLabel(HealthPath path) {
    switch (path) {
        case HealthPath::Ready:
            return "readyz";
        case HealthPath::Metrics:
            return "metrics";
        case HealthPath::Live:
        case HealthPath::None:
            break;
    }
    return "livez";
}

const char* PageLabel(const QString& path, const SiteRequest& read) {
    if (read.need == SiteRequest::Need::Chart || path == QLatin1String("/q/bc")) {
        return "chart";
    }
    if (read.need == SiteRequest::Need::Quotes || path == QLatin1String("/q/cq")) {
        return read.pageKind == QuotePageKind::RealTime ? "realtime" : "delayed";
    }
    return "other";
}

}  // namespace

void QuoteHttpServer::count(const Served& served, int status) {
    metrics_.countRequest(served.page, status);
    if (served.timed) {
        metrics_.countPageTime(static_cast<double>(served.started.nsecsElapsed()) / 1e9);
    }
}

bool QuoteHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    Served served;
    served.started.start();
    const QUrl url = request.url();
    const bool isGet = request.method() == QHttpServerRequest::Method::Get;
    if (const HealthPath health = HealthPathOf(url.path()); health != HealthPath::None) {
        served.page = HealthLabel(health);
        respond(request, socket, healthAnswer(health, isGet), served);
        return true;
    }
    const SiteRequest read =
        ReadSiteRequest(isGet, url.path(), url.query(QUrl::FullyEncoded).toLatin1());
    served.page = PageLabel(url.path(), read);
    if (read.need == SiteRequest::Need::Nothing) {
        respond(request, socket, read.answer, served);
        return true;
    }
    served.timed = true;
    // The source may answer at once (while the request is still at hand) or later.
    auto inside = std::make_shared<bool>(true);
    const QPointer<QTcpSocket> client(socket);
    const QByteArray line = RequestLine(request);
    auto deliver = [this, inside, client, line, served, &request](const SiteAnswer& answer) {
        readiness_.observe(source_.counters());
        if (*inside) {
            respond(request, client, answer, served);
        } else if (client != nullptr) {
            respondLater(client, line, answer, served);
        }
    };
    const char* footNote = source_.footNote();
    if (read.need == SiteRequest::Need::Quotes) {
        const QuotePageKind kind = read.pageKind;
        source_.quotes(kind, read.symbols, [deliver, kind, footNote](const QuoteBatch& batch) {
            deliver(QuotesAnswer(kind, batch, footNote));
        });
    } else {
        const QByteArray symbol = read.symbols.front();
        source_.chart(symbol, [deliver, symbol, footNote](const ChartResult& result) {
            deliver(ChartAnswer(symbol, result, footNote));
        });
    }
    *inside = false;
    return true;
}

void QuoteHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Served served;
    served.started.start();
    respond(request, socket, ErrorAnswer(404, "Not Found", "No such page."), served);
}

void QuoteHttpServer::respond(const QHttpServerRequest& request, QTcpSocket* socket,
                              const SiteAnswer& answer, const Served& served) {
    auto* guarded = qobject_cast<GuardedSocket*>(socket);
    if (guarded != nullptr && guarded->answered()) {
        return;
    }
    if (guarded != nullptr && guarded->http10()) {
        // HTTP/1.0 knows no chunks: the page goes with its length.
        const QByteArray response = EncodeRawResponse(answer, false);
        socket->write(response);
        guarded->markAnswered();
        count(served, answer.status);
        LogRequest(socket->peerAddress(), RequestLine(request), answer.status, response.size());
        socket->disconnectFromHost();
        return;
    }
    const QByteArray body = EncodeChunked(answer.body);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    if (answer.status == 405) {
        responder.writeHeaders({{"Server", kServerName},
                                {"Content-Type", answer.contentType},
                                {"Allow", "GET"},
                                {"Transfer-Encoding", "chunked"},
                                {"Connection", "close"}});
    } else {
        responder.writeHeaders({{"Server", kServerName},
                                {"Content-Type", answer.contentType},
                                {"Transfer-Encoding", "chunked"},
                                {"Connection", "close"}});
    }
    responder.writeBody(body);
    if (guarded != nullptr) {
        guarded->markAnswered();
    }
    count(served, answer.status);
    LogRequest(socket->peerAddress(), RequestLine(request), answer.status, body.size());
    // The client reads until the server closes: every answer ends the connection.
    socket->disconnectFromHost();
}

void QuoteHttpServer::respondLater(QTcpSocket* socket, const QByteArray& line,
                                   const SiteAnswer& answer, const Served& served) {
    auto* guarded = qobject_cast<GuardedSocket*>(socket);
    if (guarded != nullptr && guarded->answered()) {
        return;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        count(served, 499);
        LogRequest(socket->peerAddress(), line, 499, 0);
        return;
    }
    const QByteArray response = EncodeRawResponse(answer, guarded == nullptr || !guarded->http10());
    socket->write(response);
    if (guarded != nullptr) {
        guarded->markAnswered();
    }
    count(served, answer.status);
    LogRequest(socket->peerAddress(), line, answer.status, EncodeChunked(answer.body).size());
    socket->disconnectFromHost();
}

}  // namespace quotesite
