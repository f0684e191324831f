#pragma once

#include "platform/Result.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/RatesFigures.h"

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

// Response header values.
inline constexpr char kHtmlContentType[] = "text/html; charset=iso-8859-1";
inline constexpr char kServerName[] = "quotesite";
// What a 405 answer says, and the methods its Allow header names.
inline constexpr char kOnlyGetServed[] = "Only GET and HEAD are served.";
inline constexpr char kAllowedMethods[] = "GET, HEAD";

// What the site answers to one request: status and page (before transfer coding).
struct SiteAnswer {
    int status = 200;
    const char* reason = "OK";
    QByteArray body;
    const char* contentType = kHtmlContentType;
};

// A request read: either answered already (an error), or the figures it needs from a source.
struct SiteRequest {
    enum class Need { Nothing, Quotes, Chart, Day, Rates };
    Need need = Need::Nothing;
    SiteAnswer answer;  // Need::Nothing
    QuotePageKind pageKind = QuotePageKind::Delayed;
    std::vector<QByteArray> symbols;  // upper case, request order; one for a chart or a day
    RatesAsk rates;                   // Need::Rates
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

// The answer of /q/day: the day's path as CSV, or why there is none.
SiteAnswer DayAnswer(const platform::Result<QByteArray>& csv);
// The answer of /q/day on a site that keeps no day's path.
SiteAnswer DayNotKeptAnswer();

// The answer of /q/fx: the exchange rates with their statement.
SiteAnswer RatesAnswer(const RatesReply& reply);
// The answer of /q/fx on a site that serves no exchange rates.
SiteAnswer RatesNotServedAnswer();

// The health paths for whoever runs the site, answered without asking any source.
enum class HealthPath { None, Live, Ready, Metrics };

// Which health path a decoded path names ("/livez", "/readyz", "/metrics"), if any.
HealthPath HealthPathOf(const QString& path);

// A short plain-text answer (a health path's).
SiteAnswer TextAnswer(int status, const char* reason, const QByteArray& body,
                      const char* contentType = kTextContentType);

// The body in the chunked transfer coding: the whole body as one chunk, then the last chunk and
// an empty trailer.
QByteArray EncodeChunked(const QByteArray& body);

// The whole HTTP response for an answer written straight to a socket: status line, headers and
// the page, chunked, or for an HTTP/1.0 client with its length. A 405 names the methods served.
QByteArray EncodeRawResponse(const SiteAnswer& answer, bool chunked = true);

}  // namespace quotesite
