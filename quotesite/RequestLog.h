#pragma once

#include <QByteArray>
#include <QHostAddress>

namespace quotesite {

// One line per request on standard error: peer, request, status and bytes sent.
void LogRequest(const QHostAddress& peer, const QByteArray& request, int status, qint64 bytes);

}  // namespace quotesite
