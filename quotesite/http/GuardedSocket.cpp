#include "quotesite/http/GuardedSocket.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/http/RequestHead.h"
#include "quotesite/http/RequestLog.h"

#include <sys/socket.h>

namespace quotesite {

namespace {

// End of a request head, with bare line feeds or CRLF pairs; -1 when not there yet.
qsizetype HeadEnd(const QByteArray& bytes) {
    const qsizetype bare = bytes.indexOf("\n\n");
    const qsizetype crlf = bytes.indexOf("\n\r\n");
    if (bare < 0 && crlf < 0) {
        return -1;
    }
    if (crlf < 0 || (bare >= 0 && bare < crlf)) {
        return bare + 2;
    }
    return crlf + 3;
}

}  // namespace

GuardedSocket::GuardedSocket(QObject* parent) : QTcpSocket(parent) {
    opened_.start();
    // Connected before the HTTP layer connects its own reader, so this sees each read first.
    connect(this, &QTcpSocket::readyRead, this, &GuardedSocket::inspectHead);
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleTimeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (!answered_ && state() == QAbstractSocket::ConnectedState) {
            refuse(ErrorAnswer(408, "Request Timeout", "The request did not arrive in time."),
                   "(no complete request)");
        }
    });
    idle_.start();
}

void GuardedSocket::markAnswered() {
    answered_ = true;
    idle_.stop();
}

void GuardedSocket::inspectHead() {
    if (headComplete_ && !answered_) {
        // Every answer ends the connection, so bytes after the request are never used: drop them
        // before the HTTP layer buffers a second request with a body of any size.
        skip(bytesAvailable());
        return;
    }
    if (headComplete_ || answered_) {
        return;
    }
    const qint64 available = bytesAvailable();
    if (available <= 0) {
        return;
    }
    sawBytes_ = true;
    // Only the bytes the HTTP layer has not read yet: it reads everything on each signal.
    head_.append(peek(available));
    const qsizetype end = HeadEnd(head_);
    if ((end < 0 && head_.size() > kMaxRequestHeadBytes) || end > kMaxRequestHeadBytes) {
        QByteArray message("The request head is larger than ");
        message.append(QByteArray::number(kMaxRequestHeadBytes));
        message.append(" bytes.");
        refuse(ErrorAnswer(431, "Request Header Fields Too Large", message),
               "(request head too large)");
        return;
    }
    if (end >= 0) {
        headComplete_ = true;
        const RequestHead read = ReadRequestHead(head_.left(end));
        head_ = QByteArray();
        http10_ = read.http10;
        // Every page is GET-only: a body is refused from the head, before a byte of it is read.
        if (read.announcesBody && read.method != "GET") {
            refuse(ErrorAnswer(405, "Method Not Allowed", "Only GET is served."),
                   read.method.left(kMaxLoggedMethodChars) + " (with a body)");
        } else if (read.announcesBody) {
            refuse(ErrorAnswer(413, "Content Too Large", "A GET request carries no body."),
                   "GET (with a body)");
        }
    }
}

void GuardedSocket::refuse(const SiteAnswer& answer, const QByteArray& what) {
    markAnswered();
    // No further request on this connection is read: whatever else arrives is discarded.
    QObject::disconnect(this, &QTcpSocket::readyRead, nullptr, nullptr);
    if (isTransactionStarted()) {
        commitTransaction();
    }
    readAll();
    connect(this, &QTcpSocket::readyRead, this, [this] { readAll(); });
    const QByteArray response = EncodeRawResponse(answer, !http10_);
    write(response);
    LogRequest(peerAddress(), what, answer.status, response.size());
    connect(this, &QTcpSocket::bytesWritten, this, &GuardedSocket::finishRefusal);
    flush();
    finishRefusal();
}

void GuardedSocket::finishRefusal() {
    if (halfClosed_ || bytesToWrite() > 0 || state() != QAbstractSocket::ConnectedState) {
        return;
    }
    // End our side only, and keep reading until the client closes: closing outright while the
    // client is still sending would reset the connection and could lose the answer.
    halfClosed_ = true;
    ::shutdown(static_cast<int>(socketDescriptor()), SHUT_WR);
    QTimer::singleShot(kLingerTimeoutMs, this, [this] { abort(); });
}

void GuardedSocket::disconnectFromHost() {
    // The HTTP layer closes a connection whose request it cannot read; answer it first.
    if (!answered_ && sawBytes_ && state() == QAbstractSocket::ConnectedState) {
        refuse(ErrorAnswer(400, "Bad Request", "The request could not be read as HTTP."),
               "(unreadable request)");
        return;
    }
    QTcpSocket::disconnectFromHost();
}

GuardedTcpServer::GuardedTcpServer(ConnectionLimits limits, QObject* parent)
    : QTcpServer(parent), limits_(limits) {
    connect(this, &QTcpServer::acceptError, this, [this] {
        pauseAccepting();
        QTimer::singleShot(kAcceptPauseMs, this, [this] { resumeAccepting(); });
    });
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new GuardedSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = socket->peerAddress();
    if (!makeRoom(peer)) {
        LogNote("connection limit reached and no idle connection to close; closing one from " +
                    peer.toString().toLatin1(),
                "connection limit");
        socket->abort();
        delete socket;
        return;
    }
    open_.push_back({socket, peer});
    byObject_.insert(socket, std::prev(open_.end()));
    ++perClient_[peer];
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this](QObject* gone) { forget(gone); });
    addPendingConnection(socket);
}

bool GuardedTcpServer::makeRoom(const QHostAddress& peer) {
    if (perClient_.value(peer) >= limits_.perClient) {
        GuardedSocket* oldest = oldestIdle(&peer);
        if (oldest == nullptr) {
            return false;
        }
        forget(oldest);
        oldest->abort();
    }
    if (static_cast<int>(open_.size()) >= limits_.total) {
        GuardedSocket* oldest = oldestIdle(nullptr);
        if (oldest == nullptr) {
            return false;
        }
        forget(oldest);
        oldest->abort();
    }
    return true;
}

GuardedSocket* GuardedTcpServer::oldestIdle(const QHostAddress* peer) const {
    for (const Open& open : open_) {
        if ((peer == nullptr || open.peer == *peer) && open.socket->idle()) {
            return open.socket;
        }
    }
    return nullptr;
}

void GuardedTcpServer::forget(QObject* socket) {
    const auto found = byObject_.find(socket);
    if (found == byObject_.end()) {
        return;
    }
    const auto entry = *found;
    byObject_.erase(found);
    if (--perClient_[entry->peer] <= 0) {
        perClient_.remove(entry->peer);
    }
    open_.erase(entry);
}

}  // namespace quotesite
