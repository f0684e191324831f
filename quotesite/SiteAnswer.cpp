/*
 * Turns a parsed request into a status and an HTML page. AnswerRequest picks the page by path,
 * splits the query and hands it to QuotePage or ChartPage, which check the fields and return an
 * ErrorAnswer at the first one they cannot use. The site context is passed as const throughout,
 * and nothing is kept between requests. The body stays plain until EncodeRawResponse adds headers
 * and chunks.
 */
#include "quotesite/SiteAnswer.h"

#include "quotesite/ChartPage.h"
#include "quotesite/ChunkedBody.h"
#include "quotesite/Figures.h"
#include "quotesite/QuotePages.h"
#include "quotesite/SiteConstants.h"

#include <vector>

namespace quotesite {

namespace {

constexpr char kQuotePath[] = "/q/cq";
constexpr char kChartPath[] = "/q/bc";

// The flags tell a field that is absent from one sent empty: without d the delayed page is served,
// while "d=" is refused as an unknown kind.
struct QueryFields {
    QByteArray symbols;
    QByteArray kind;
    QByteArray range;
    bool hasSymbols = false;
    bool hasKind = false;
    bool hasRange = false;
};

// Splits "s=...&d=...&t=..." as sent; the first of a repeated field counts.
QueryFields SplitQuery(const QByteArray& encodedQuery) {
    QueryFields fields;
    for (const QByteArray& pair : encodedQuery.split('&')) {
        // The first "=" splits the pair, so a value may hold more of them; a pair without one is a
        // key with an empty value.
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        if (key == "s" && !fields.hasSymbols) {
            // Symbols stay encoded until the list has been split at its commas. In "A%2CB,C" the
            // encoded comma then belongs to the first symbol, "A,B", instead of making a third
            // one.
            fields.symbols = value;
            fields.hasSymbols = true;
        } else if (key == "d" && !fields.hasKind) {
            fields.kind = QByteArray::fromPercentEncoding(value);
            fields.hasKind = true;
        } else if (key == "t" && !fields.hasRange) {
            fields.range = QByteArray::fromPercentEncoding(value);
            fields.hasRange = true;
        }
    }
    return fields;
}

// A symbol as sent, raw or percent-encoded, in upper case.
QByteArray DecodeSymbol(const QByteArray& encoded) {
    return QByteArray::fromPercentEncoding(encoded).trimmed().toUpper();
}

SiteAnswer QuotePage(const SiteContext& site, const QueryFields& query) {
    QuotePageKind kind = QuotePageKind::Delayed;
    if (query.hasKind && query.kind == "e") {
        kind = QuotePageKind::RealTime;
    } else if (query.hasKind && query.kind != "v1") {
        return ErrorAnswer(400, "Bad Request", "Unknown quote page: use d=v1 or d=e.");
    }
    std::vector<QByteArray> symbols;
    for (const QByteArray& item : query.symbols.split(',')) {
        QByteArray symbol = DecodeSymbol(item);
        if (symbol.isEmpty()) {
            continue;
        }
        // Tested before the push, so 50 symbols pass and a 51st refuses the whole request.
        // Repeated symbols count, empty items do not.
        if (static_cast<int>(symbols.size()) == kMaxSymbolsPerRequest) {
            QByteArray message("Too many symbols: at most ");
            AppendInteger(message, kMaxSymbolsPerRequest);
            message.append(" per request.");
            return ErrorAnswer(400, "Bad Request", message);
        }
        symbols.push_back(std::move(symbol));
    }
    if (symbols.empty()) {
        return ErrorAnswer(400, "Bad Request", "No symbols: give them as s=SYM,SYM,...");
    }
    SiteAnswer answer;
    answer.body = BuildQuotePage(kind, site.listing, site.seed, site.clock.now(), symbols);
    return answer;
}

SiteAnswer ChartPage(const SiteContext& site, const QueryFields& query) {
    if (query.hasRange && query.range != "1y") {
        return ErrorAnswer(400, "Bad Request", "Unknown chart range: use t=1y.");
    }
    // The field is not split at commas here: "IBM,MSFT" is looked up as one symbol and ends in the
    // 404 below.
    const QByteArray symbol = DecodeSymbol(query.symbols);
    if (symbol.isEmpty()) {
        return ErrorAnswer(400, "Bad Request", "No symbol: give it as s=SYM.");
    }
    const ListedSymbol* listed = site.listing.find(symbol);
    if (listed == nullptr) {
        return ErrorAnswer(404, "Not Found",
                           "Unknown symbol " + symbol.left(kMaxEchoedSymbolChars) +
                               ": it is not listed here, so there is no chart.");
    }
    SiteAnswer answer;
    answer.body = BuildChartPage(*listed, site.seed, site.clock.now());
    return answer;
}

}  // namespace

// The answer keeps the reason pointer, not a copy of the text, so pass a string that outlives the
// answer, such as a literal.
SiteAnswer ErrorAnswer(int status, const char* reason, const QByteArray& message) {
    SiteAnswer answer;
    answer.status = status;
    answer.reason = reason;
    answer.body = BuildErrorPage(status, reason, message);
    return answer;
}

SiteAnswer AnswerRequest(const SiteContext& site, bool isGet, const QString& path,
                         const QByteArray& encodedQuery) {
    const bool quotePath = path == QLatin1String(kQuotePath);
    const bool chartPath = path == QLatin1String(kChartPath);
    // The path is checked before the method, so a POST to an unknown path gets 404, not 405.
    if (!quotePath && !chartPath) {
        return ErrorAnswer(404, "Not Found",
                           "No such page. Quote pages are /q/cq?s=SYM,...&d=v1 (delayed) or "
                           "&d=e (real-time); charts are /q/bc?s=SYM&t=1y.");
    }
    if (!isGet) {
        return ErrorAnswer(405, "Method Not Allowed", "Only GET is served.");
    }
    const QueryFields query = SplitQuery(encodedQuery);
    return quotePath ? QuotePage(site, query) : ChartPage(site, query);
}

QByteArray EncodeRawResponse(const SiteAnswer& answer) {
    QByteArray out;
    // Encoded first so that its size is known for the reserve; the extra 200 bytes are room for
    // the head.
    const QByteArray body = EncodeChunked(answer.body);
    out.reserve(body.size() + 200);
    out.append("HTTP/1.1 ");
    AppendInteger(out, answer.status);
    out.append(' ');
    out.append(answer.reason);
    out.append("\r\nServer: ");
    out.append(kServerName);
    out.append("\r\nContent-Type: ");
    out.append(kHtmlContentType);
    out.append("\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
    out.append(body);
    return out;
}

}  // namespace quotesite
