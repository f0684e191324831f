#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/QuoteSource.h"

#include <QByteArray>
#include <QString>

#include <vector>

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

// A request read: either answered already (an error), or the figures it needs from a source.
struct SiteRequest {
    enum class Need { Nothing, Quotes, Chart };
    Need need = Need::Nothing;
    SiteAnswer answer;  // Need::Nothing
    QuotePageKind pageKind = QuotePageKind::Delayed;
    std::vector<QByteArray> symbols;  // upper case, request order; one for a chart
};

// Reads a request by its method, decoded path and query as sent (percent-encoded).
SiteRequest ReadSiteRequest(bool isGet, const QString& path, const QByteArray& encodedQuery);

// The page for a quote request once the source has given its figures.
SiteAnswer QuotesAnswer(QuotePageKind kind, const QuoteBatch& batch, const char* footNote);

// The chart page, or why there is none, once the source has answered.
SiteAnswer ChartAnswer(const QByteArray& symbol, const ChartResult& result, const char* footNote);

// Answers a request from the simulated market at once.
SiteAnswer AnswerRequest(const SiteContext& site, bool isGet, const QString& path,
                         const QByteArray& encodedQuery);

// An error answer with a short page saying why.
SiteAnswer ErrorAnswer(int status, const char* reason, const QByteArray& message);

// The whole HTTP response for an answer written straight to a socket: status line, headers and
// the page, chunked, or for an HTTP/1.0 client with its length. A 405 names the one method.
QByteArray EncodeRawResponse(const SiteAnswer& answer, bool chunked = true);

// Response header values.
inline constexpr char kHtmlContentType[] = "text/html; charset=iso-8859-1";
inline constexpr char kServerName[] = "quotesite";

}  // namespace quotesite
