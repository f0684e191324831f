#pragma once

#include "quotesite/SiteLog.h"
#include "quotesite/http/PeerAddress.h"

#include <QByteArray>
#include <QString>

namespace quotesite {

// Sends one line per request to FILE (appended) or to standard output ("-") in the common log
// format, in place of the request lines on standard error; the error when it cannot be opened.
QString OpenAccessLog(const QString& path);

// One line per request: peer, request, status and bytes sent. Without an access log it goes to
// standard error, at most a bounded number of lines a minute for each status.
void LogRequest(const PeerAddress& peer, const QByteArray& request, int status, qint64 bytes);

}  // namespace quotesite
