#include "quotesite/sources/CboeSource.h"

#include "quotesite/sources/CboeJson.h"
#include "quotesite/sources/LiveSymbols.h"

namespace quotesite {

namespace {

constexpr char kJsonType[] = "application/json";
// Cboe answers a symbol it has no file for with one of these (often an XML "AccessDenied").
constexpr int kHttpForbidden = 403;
constexpr int kHttpNotFound = 404;

constexpr char kCboeFootNote[] =
    "Quotes come from Cboe (cboe.com) through this site, as Cboe publishes them: they are "
    "delayed by about 15 minutes, and are not investment advice. Times are New York time (ET); "
    "a quote from an earlier session shows its date (month/day) instead. After-hours figures "
    "are not given by this source.";

}  // namespace

CboeSource::CboeSource(CboeSettings settings, SiteClock clock, QObject* parent)
    : PerSymbolSource(std::move(settings), std::move(clock), "Cboe", "cboe", parent) {}

const char* CboeSource::footNote() const {
    return kCboeFootNote;
}

std::optional<FetchRequest> CboeSource::requestFor(const QByteArray& symbol, int attempt) const {
    const QByteArray name = CboeSymbol(symbol);
    if (name.isEmpty() || attempt > 0) {
        return std::nullopt;
    }
    FetchRequest request;
    request.url = upstreamUrl("/api/global/delayed_quotes/quotes/" +
                              name.toPercentEncoding("-._", "") + ".json");
    request.format = BodyFormat::Json;
    request.maxBytes = kMaxJsonQuoteBodyBytes;
    request.timeoutMs = settings().timeoutMs;
    request.accept = kJsonType;
    return request;
}

ReadOutcome CboeSource::read(const QByteArray& symbol, const FetchOutcome& outcome) const {
    if (outcome.result == FetchResult::HttpError &&
        (outcome.status == kHttpForbidden || outcome.status == kHttpNotFound)) {
        QuoteFigures unknown;
        unknown.symbol = symbol;
        unknown.name = symbol;
        return {FetchResult::NotKnown, {}, unknown};
    }
    if (outcome.result != FetchResult::Ok) {
        return {outcome.result, outcome.cause, {}};
    }
    const platform::Result<QuoteFigures> figures = ReadCboeQuote(outcome.body, symbol);
    if (!figures) {
        return {FetchResult::BadFormat,
                "a bad answer: " + QByteArray::fromStdString(figures.error()),
                {}};
    }
    return {FetchResult::Ok, {}, figures.value()};
}

}  // namespace quotesite
