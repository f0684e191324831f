#pragma once

#include "quotesite/Listing.h"
#include "quotesite/SiteClock.h"

#include <QByteArray>
#include <QString>

namespace quotesite {

// Everything a request may use: read-only after start.
struct SiteContext {
    Listing listing;
    quint32 seed = 1;
    SiteClock clock;
};

// What the site answers to one request: status and page (before transfer coding).
struct SiteAnswer {
    int status = 200;
    const char* reason = "OK";
    QByteArray body;
};

// Answers a request by its method, decoded path and query as sent (percent-encoded).
SiteAnswer AnswerRequest(const SiteContext& site, bool isGet, const QString& path,
                         const QByteArray& encodedQuery);

// An error answer with a short page saying why.
SiteAnswer ErrorAnswer(int status, const char* reason, const QByteArray& message);

// The whole HTTP response for an answer written straight to a socket, for refusals made before
// a request could be read: status line, headers and the chunked page.
QByteArray EncodeRawResponse(const SiteAnswer& answer);

// Response header values.
inline constexpr char kHtmlContentType[] = "text/html; charset=iso-8859-1";
inline constexpr char kServerName[] = "quotesite";

}  // namespace quotesite
