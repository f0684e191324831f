/*
 * Connects Qt HttpServer to the site's answers. Connections come from a GuardedTcpServer, and each
 * parsed request goes through AnswerRequest() to respond(), which writes the reply, logs it and
 * closes the connection. Site data is held by reference, so the SiteContext must outlive the
 * server.
 */
#include "quotesite/QuoteHttpServer.h"

#include "quotesite/ChunkedBody.h"
#include "quotesite/GuardedSocket.h"
#include "quotesite/RequestLog.h"
#include "quotesite/SiteConstants.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QTcpSocket>
#include <QUrl>

namespace quotesite {

namespace {

// The enum key is put in upper case for the log, so Get becomes "GET"; a value without a key gives
// "UNKNOWN".
QByteArray MethodName(QHttpServerRequest::Method method) {
    const QMetaEnum names = QMetaEnum::fromType<QHttpServerRequest::Method>();
    const char* name = names.valueToKey(static_cast<int>(method));
    return name != nullptr ? QByteArray(name).toUpper() : QByteArray("UNKNOWN");
}

}  // namespace

QuoteHttpServer::QuoteHttpServer(const SiteContext& site, QObject* parent)
    : QAbstractHttpServer(parent), site_(site) {}

quint16 QuoteHttpServer::listenGuarded(const QHostAddress& address, quint16 port) {
    auto* server = new GuardedTcpServer(this);
    server->setListenBacklogSize(kListenBacklog);
    server->setMaxPendingConnections(kListenBacklog);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    // Bound only after listen() has succeeded; on failure the server object is deleted and 0 is
    // returned.
    bind(server);
    // Asks the server rather than returning the argument, since port 0 lets the system choose.
    return server->serverPort();
}

bool QuoteHttpServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QUrl url = request.url();
    respond(request, socket,
            AnswerRequest(site_, request.method() == QHttpServerRequest::Method::Get, url.path(),
                          url.query(QUrl::FullyEncoded).toLatin1()));
    // True tells Qt HttpServer that the request is dealt with, error answers included.
    return true;
}

void QuoteHttpServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    respond(request, socket, ErrorAnswer(404, "Not Found", "No such page."));
}

void QuoteHttpServer::respond(const QHttpServerRequest& request, QTcpSocket* socket,
                              const SiteAnswer& answer) {
    auto* guarded = qobject_cast<GuardedSocket*>(socket);
    // The guard may have refused this connection already; a second answer must not follow the
    // first.
    if (guarded != nullptr && guarded->answered()) {
        return;
    }
    const QByteArray body = EncodeChunked(answer.body);
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    responder.writeHeaders({{"Server", kServerName},
                            {"Content-Type", kHtmlContentType},
                            {"Transfer-Encoding", "chunked"},
                            {"Connection", "close"}});
    responder.writeBody(body);
    if (guarded != nullptr) {
        // Marked before the disconnectFromHost() below, which GuardedSocket overrides.
        guarded->markAnswered();
    }
    const QUrl url = request.url();
    QByteArray line = MethodName(request.method());
    line.append(' ');
    // The encoded form keeps control characters as percent codes, so a request stays on one log
    // line.
    line.append(url.path(QUrl::FullyEncoded).toLatin1());
    if (url.hasQuery()) {
        line.append('?');
        line.append(url.query(QUrl::FullyEncoded).toLatin1());
    }
    // The logged size is that of the chunked body, so it includes the chunk framing.
    LogRequest(socket->peerAddress(), line, answer.status, body.size());
    // The client reads until the server closes: every answer ends the connection.
    socket->disconnectFromHost();
}

}  // namespace quotesite
