#pragma once

#include <QByteArray>
#include <QHostAddress>

namespace quotesite {

// One line per request on standard error: peer, request, status and bytes sent.
void LogRequest(const QHostAddress& peer, const QByteArray& request, int status, qint64 bytes);

}  // namespace quotesite

namespace quotesite {

// One line on standard error about the site itself (its start, its source's faults).
void LogNote(const QByteArray& text);

}  // namespace quotesite
