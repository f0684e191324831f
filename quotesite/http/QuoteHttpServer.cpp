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

bool QuoteHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QUrl url = request.url();
    const SiteRequest read = ReadSiteRequest(request.method() == QHttpServerRequest::Method::Get,
                                             url.path(), url.query(QUrl::FullyEncoded).toLatin1());
    if (read.need == SiteRequest::Need::Nothing) {
        respond(request, socket, read.answer);
        return true;
    }
    // The source may answer at once (while the request is still at hand) or later.
    auto inside = std::make_shared<bool>(true);
    const QPointer<QTcpSocket> client(socket);
    const QByteArray line = RequestLine(request);
    auto deliver = [this, inside, client, line, &request](const SiteAnswer& answer) {
        if (*inside) {
            respond(request, client, answer);
        } else if (client != nullptr) {
            respondLater(client, line, answer);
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
    respond(request, socket, ErrorAnswer(404, "Not Found", "No such page."));
}

void QuoteHttpServer::respond(const QHttpServerRequest& request, QTcpSocket* socket,
                              const SiteAnswer& answer) {
    auto* guarded = qobject_cast<GuardedSocket*>(socket);
    if (guarded != nullptr && guarded->answered()) {
        return;
    }
    if (guarded != nullptr && guarded->http10()) {
        // HTTP/1.0 knows no chunks: the page goes with its length.
        const QByteArray response = EncodeRawResponse(answer, false);
        socket->write(response);
        guarded->markAnswered();
        LogRequest(socket->peerAddress(), RequestLine(request), answer.status, response.size());
        socket->disconnectFromHost();
        return;
    }
    const QByteArray body = EncodeChunked(answer.body);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    if (answer.status == 405) {
        responder.writeHeaders({{"Server", kServerName},
                                {"Content-Type", kHtmlContentType},
                                {"Allow", "GET"},
                                {"Transfer-Encoding", "chunked"},
                                {"Connection", "close"}});
    } else {
        responder.writeHeaders({{"Server", kServerName},
                                {"Content-Type", kHtmlContentType},
                                {"Transfer-Encoding", "chunked"},
                                {"Connection", "close"}});
    }
    responder.writeBody(body);
    if (guarded != nullptr) {
        guarded->markAnswered();
    }
    LogRequest(socket->peerAddress(), RequestLine(request), answer.status, body.size());
    // The client reads until the server closes: every answer ends the connection.
    socket->disconnectFromHost();
}

void QuoteHttpServer::respondLater(QTcpSocket* socket, const QByteArray& line,
                                   const SiteAnswer& answer) {
    auto* guarded = qobject_cast<GuardedSocket*>(socket);
    if (guarded != nullptr && guarded->answered()) {
        return;
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
        LogRequest(socket->peerAddress(), line, 499, 0);
        return;
    }
    const QByteArray response = EncodeRawResponse(answer, guarded == nullptr || !guarded->http10());
    socket->write(response);
    if (guarded != nullptr) {
        guarded->markAnswered();
    }
    LogRequest(socket->peerAddress(), line, answer.status, EncodeChunked(answer.body).size());
    socket->disconnectFromHost();
}

}  // namespace quotesite
