#include "quotesite/pages/SiteAnswer.h"

#include "quotesite/Figures.h"
#include "quotesite/OutsideText.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/pages/ChartPage.h"
#include "quotesite/pages/QuotePages.h"
#include "quotesite/pages/RatesPage.h"
#include "quotesite/sources/SimulatedRates.h"
#include "quotesite/sources/SimulatedSource.h"

#include <algorithm>
#include <vector>

namespace quotesite {

namespace {

constexpr char kQuotePath[] = "/q/cq";
constexpr char kChartPath[] = "/q/bc";
constexpr char kDayPath[] = "/q/day";
constexpr char kRatesPath[] = "/q/fx";
constexpr int kCurrencyCodeChars = 3;
constexpr int kIsoDateChars = 10;
constexpr char kCsvContentType[] = "text/csv; charset=utf-8";

struct QueryFields {
    QByteArray symbols;
    QByteArray kind;
    QByteArray range;
    QByteArray currencies;
    QByteArray dates;
    bool hasSymbols = false;
    bool hasKind = false;
    bool hasRange = false;
    bool hasCurrencies = false;
    bool hasDates = false;
};

// Splits "s=...&d=...&t=..." as sent; the first of a repeated field counts.
QueryFields SplitQuery(const QByteArray& encodedQuery) {
    QueryFields fields;
    for (const QByteArray& pair : encodedQuery.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        if (key == "s" && !fields.hasSymbols) {
            fields.symbols = value;
            fields.hasSymbols = true;
        } else if (key == "d" && !fields.hasKind) {
            fields.kind = QByteArray::fromPercentEncoding(value);
            fields.hasKind = true;
        } else if (key == "t" && !fields.hasRange) {
            fields.range = QByteArray::fromPercentEncoding(value);
            fields.hasRange = true;
        } else if (key == "c" && !fields.hasCurrencies) {
            fields.currencies = QByteArray::fromPercentEncoding(value);
            fields.hasCurrencies = true;
        } else if (key == "on" && !fields.hasDates) {
            fields.dates = QByteArray::fromPercentEncoding(value);
            fields.hasDates = true;
        }
    }
    return fields;
}

// A symbol as sent, raw or percent-encoded, in upper case.
QByteArray DecodeSymbol(const QByteArray& encoded) {
    return QByteArray::fromPercentEncoding(encoded).trimmed().toUpper();
}

SiteRequest QuoteRequest(const QueryFields& query) {
    SiteRequest request;
    request.pageKind = QuotePageKind::Delayed;
    if (query.hasKind && query.kind == "e") {
        request.pageKind = QuotePageKind::RealTime;
    } else if (query.hasKind && query.kind != "v1") {
        request.answer = ErrorAnswer(400, "Bad Request", "Unknown quote page: use d=v1 or d=e.");
        return request;
    }
    for (const QByteArray& item : query.symbols.split(',')) {
        QByteArray symbol = DecodeSymbol(item);
        if (symbol.isEmpty()) {
            continue;
        }
        if (static_cast<int>(request.symbols.size()) == kMaxSymbolsPerRequest) {
            QByteArray message("Too many symbols: at most ");
            AppendInteger(message, kMaxSymbolsPerRequest);
            message.append(" per request.");
            request.answer = ErrorAnswer(400, "Bad Request", message);
            request.symbols.clear();
            return request;
        }
        request.symbols.push_back(std::move(symbol));
    }
    if (request.symbols.empty()) {
        request.answer = ErrorAnswer(400, "Bad Request", "No symbols: give them as s=SYM,SYM,...");
        return request;
    }
    request.need = SiteRequest::Need::Quotes;
    return request;
}

SiteRequest ChartRequest(const QueryFields& query) {
    SiteRequest request;
    if (query.hasRange && query.range != "1y") {
        request.answer = ErrorAnswer(400, "Bad Request", "Unknown chart range: use t=1y.");
        return request;
    }
    QByteArray symbol = DecodeSymbol(query.symbols);
    if (symbol.isEmpty()) {
        request.answer = ErrorAnswer(400, "Bad Request", "No symbol: give it as s=SYM.");
        return request;
    }
    request.need = SiteRequest::Need::Chart;
    request.symbols.push_back(std::move(symbol));
    return request;
}

SiteRequest DayRequest(const QueryFields& query) {
    SiteRequest request;
    QByteArray symbol = DecodeSymbol(query.symbols);
    if (symbol.isEmpty()) {
        request.answer = ErrorAnswer(400, "Bad Request", "No symbol: give it as s=SYM.");
        return request;
    }
    request.need = SiteRequest::Need::Day;
    request.symbols.push_back(std::move(symbol));
    return request;
}

bool IsCurrencyCode(const QByteArray& code) {
    return code.size() == kCurrencyCodeChars &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

SiteAnswer TooMany(const char* what, int most) {
    QByteArray message("Too many ");
    message.append(what);
    message.append(": at most ");
    AppendInteger(message, most);
    message.append(" per request.");
    return ErrorAnswer(400, "Bad Request", message);
}

// c=GBP,USD (ISO codes; none: every currency) and on=YYYY-MM-DD,... (dates of purchase).
SiteRequest RatesRequest(const QueryFields& query) {
    SiteRequest request;
    for (const QByteArray& item : query.currencies.split(',')) {
        const QByteArray code = item.trimmed();
        if (code.isEmpty()) {
            continue;
        }
        if (!IsCurrencyCode(code)) {
            request.answer = ErrorAnswer(
                400, "Bad Request",
                "Not a currency code: " + code.left(kMaxEchoedSymbolChars).toPercentEncoding() +
                    "; give ISO codes as c=GBP,USD.");
            return request;
        }
        if (static_cast<int>(request.rates.currencies.size()) == kMaxRatesCurrenciesPerRequest) {
            request.answer = TooMany("currencies", kMaxRatesCurrenciesPerRequest);
            return request;
        }
        request.rates.currencies.push_back(code);
    }
    for (const QByteArray& item : query.dates.split(',')) {
        const QByteArray text = item.trimmed();
        if (text.isEmpty()) {
            continue;
        }
        const QDate date = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
        if (text.size() != kIsoDateChars || !date.isValid()) {
            request.answer =
                ErrorAnswer(400, "Bad Request",
                            "Not a date: " + text.left(kMaxEchoedSymbolChars).toPercentEncoding() +
                                "; give dates as on=YYYY-MM-DD,...");
            return request;
        }
        if (static_cast<int>(request.rates.dates.size()) == kMaxRatesDatesPerRequest) {
            request.answer = TooMany("dates", kMaxRatesDatesPerRequest);
            return request;
        }
        request.rates.dates.push_back(date);
    }
    request.need = SiteRequest::Need::Rates;
    return request;
}

}  // namespace

SiteAnswer ErrorAnswer(int status, const char* reason, const QByteArray& message) {
    SiteAnswer answer;
    answer.status = status;
    answer.reason = reason;
    answer.body = BuildErrorPage(status, reason, message);
    return answer;
}

HealthPath HealthPathOf(const QString& path) {
    if (path == QLatin1String("/livez")) {
        return HealthPath::Live;
    }
    if (path == QLatin1String("/readyz")) {
        return HealthPath::Ready;
    }
    return path == QLatin1String("/metrics") ? HealthPath::Metrics : HealthPath::None;
}

SiteAnswer TextAnswer(int status, const char* reason, const QByteArray& body,
                      const char* contentType) {
    SiteAnswer answer;
    answer.status = status;
    answer.reason = reason;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

SiteRequest ReadSiteRequest(bool isGet, const QString& path, const QByteArray& encodedQuery) {
    const bool quotePath = path == QLatin1String(kQuotePath);
    const bool chartPath = path == QLatin1String(kChartPath);
    const bool dayPath = path == QLatin1String(kDayPath);
    const bool ratesPath = path == QLatin1String(kRatesPath);
    SiteRequest request;
    if (!quotePath && !chartPath && !dayPath && !ratesPath) {
        request.answer =
            ErrorAnswer(404, "Not Found",
                        "No such page. Quote pages are /q/cq?s=SYM,...&d=v1 (delayed) or "
                        "&d=e (real-time); charts are /q/bc?s=SYM&t=1y; the day's path is "
                        "/q/day?s=SYM; exchange rates are /q/fx?c=CCY,...&on=YYYY-MM-DD,...");
        return request;
    }
    if (!isGet) {
        request.answer = ErrorAnswer(405, "Method Not Allowed", kOnlyGetServed);
        return request;
    }
    const QueryFields query = SplitQuery(encodedQuery);
    if (dayPath) {
        return DayRequest(query);
    }
    if (ratesPath) {
        return RatesRequest(query);
    }
    return quotePath ? QuoteRequest(query) : ChartRequest(query);
}

SiteAnswer DayAnswer(const platform::Result<QByteArray>& csv) {
    if (!csv) {
        return ErrorAnswer(
            503, "Service Unavailable",
            "The day's path could not be read: " + QByteArray::fromStdString(csv.error()));
    }
    return TextAnswer(200, "OK", csv.value(), kCsvContentType);
}

SiteAnswer DayNotKeptAnswer() {
    return ErrorAnswer(404, "Not Found",
                       "This site keeps no day's path: it was started with --no-history.");
}

SiteAnswer RatesAnswer(const RatesReply& reply) {
    return TextAnswer(200, "OK", RatesText(reply), kCsvContentType);
}

SiteAnswer RatesNotServedAnswer() {
    return ErrorAnswer(404, "Not Found",
                       "This site serves no exchange rates: it was started with --rates none.");
}

SiteAnswer QuotesAnswer(QuotePageKind kind, const QuoteBatch& batch, const char* footNote) {
    SiteAnswer answer;
    answer.body = BuildQuotePage(kind, batch, footNote);
    return answer;
}

SiteAnswer ChartAnswer(const QByteArray& symbol, const ChartResult& result, const char* footNote) {
    if (result.series.known && !result.series.bars.empty()) {
        SiteAnswer answer;
        if (result.series.bars.size() > static_cast<size_t>(kMaxChartBars)) {
            // However long a source's series, the page (and the time to build it) stays small.
            ChartSeries recent = result.series;
            recent.bars.erase(recent.bars.begin(), recent.bars.end() - kMaxChartBars);
            answer.body = BuildChartPage(recent, footNote);
        } else {
            answer.body = BuildChartPage(result.series, footNote);
        }
        return answer;
    }
    if (result.unavailable) {
        // Which sources were asked, and why none drew a chart.
        const QByteArray why = result.why.isEmpty() ? result.series.source.trouble : result.why;
        return ErrorAnswer(
            502, "Bad Gateway",
            "No source could draw a chart of " + symbol.left(kMaxEchoedSymbolChars) +
                (why.isEmpty() ? QByteArray() : ": " + CleanOutsideText(why, kMaxTroubleChars)) +
                ". Try again in a minute.");
    }
    return ErrorAnswer(404, "Not Found",
                       "Unknown symbol " + symbol.left(kMaxEchoedSymbolChars) +
                           ": it is not listed here, so there is no chart.");
}

SiteAnswer AnswerRequest(const SiteContext& site, bool isGet, const QString& path,
                         const QByteArray& encodedQuery) {
    const SiteRequest request = ReadSiteRequest(isGet, path, encodedQuery);
    const QDateTime now = site.clock.now();
    switch (request.need) {
        case SiteRequest::Need::Nothing:
            return request.answer;
        case SiteRequest::Need::Quotes:
            return QuotesAnswer(
                request.pageKind,
                SimulatedBatch(site.listing, site.seed, now, request.pageKind, request.symbols),
                SimulatedFootNote());
        case SiteRequest::Need::Chart: {
            ChartResult result;
            result.series = SimulatedChart(site.listing, site.seed, now, request.symbols.front());
            return ChartAnswer(request.symbols.front(), result, SimulatedFootNote());
        }
        case SiteRequest::Need::Day:
            return DayNotKeptAnswer();
        case SiteRequest::Need::Rates: {
            SiteAnswer answer;
            SimulatedRates(site.clock).rates(request.rates, [&answer](const RatesReply& reply) {
                answer = RatesAnswer(reply);
            });
            return answer;
        }
    }
    return request.answer;
}

QByteArray EncodeChunked(const QByteArray& body) {
    QByteArray out;
    out.reserve(body.size() + 32);
    if (!body.isEmpty()) {
        out.append(QByteArray::number(body.size(), 16));
        out.append("\r\n");
        out.append(body);
        out.append("\r\n");
    }
    out.append("0\r\n\r\n");
    return out;
}

QByteArray EncodeRawResponse(const SiteAnswer& answer, bool chunked) {
    QByteArray out;
    const QByteArray body = chunked ? EncodeChunked(answer.body) : answer.body;
    out.reserve(body.size() + 200);
    out.append("HTTP/1.1 ");
    AppendInteger(out, answer.status);
    out.append(' ');
    out.append(answer.reason);
    out.append("\r\nServer: ");
    out.append(kServerName);
    out.append("\r\nContent-Type: ");
    out.append(answer.contentType);
    if (answer.status == 405) {
        out.append("\r\nAllow: ");
        out.append(kAllowedMethods);
    }
    if (chunked) {
        out.append("\r\nTransfer-Encoding: chunked");
    } else {
        out.append("\r\nContent-Length: ");
        AppendInteger(out, body.size());
    }
    out.append("\r\nConnection: close\r\n\r\n");
    out.append(body);
    return out;
}

}  // namespace quotesite
