/*
 * Each line is built whole in memory and handed to standard error in one fwrite. Bytes outside
 * printable ASCII become question marks, one for one; LogNote also flushes.
 */
#include "quotesite/RequestLog.h"

#include <cstdio>

namespace quotesite {

void LogRequest(const QHostAddress& peer, const QByteArray& request, int status, qint64 bytes) {
    QByteArray line;
    line.reserve(request.size() + 64);
    line.append(peer.toString().toLatin1());
    line.append(" \"");
    // Keep the log one line per request whatever the client sent.
    for (char c : request) {
        // A double quote is replaced too, because quotes mark where the request starts and ends in
        // the line.
        line.append(c >= 32 && c <= 126 && c != '"' ? c : '?');
    }
    line.append("\" ");
    line.append(QByteArray::number(status));
    line.append(' ');
    line.append(QByteArray::number(bytes));
    line.append('\n');
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

}  // namespace quotesite

namespace quotesite {

void LogNote(const QByteArray& text) {
    QByteArray line("quotesite: ");
    for (char c : text) {
        line.append(c >= 32 && c <= 126 ? c : '?');
    }
    line.append('\n');
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace quotesite
