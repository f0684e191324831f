#include "quotesite/sources/NasdaqSource.h"

#include "quotesite/sources/LiveSymbols.h"
#include "quotesite/sources/NasdaqJson.h"

namespace quotesite {

namespace {

constexpr char kFundClass[] = "etf";
constexpr char kJsonType[] = "application/json";

constexpr char kNasdaqFootNote[] =
    "Quotes come from Nasdaq (nasdaq.com) through this site, as Nasdaq publishes them: they may "
    "be delayed, and are not investment advice. Times are New York time (ET); a quote from an "
    "earlier session shows its date (month/day) instead. The after-hours change is the latest "
    "extended-hours trade less the regular close.";

}  // namespace

NasdaqSource::NasdaqSource(NasdaqSettings settings, SiteClock clock, QObject* parent)
    : PerSymbolSource(std::move(settings), std::move(clock), "Nasdaq", "nasdaq", parent) {}

const char* NasdaqSource::footNote() const {
    return kNasdaqFootNote;
}

std::optional<FetchRequest> NasdaqSource::requestFor(const QByteArray& symbol, int attempt) const {
    const std::optional<NasdaqName> name = NasdaqSymbol(symbol);
    // A share unknown as a stock may be a fund, which Nasdaq files apart.
    const bool fundAttempt = attempt == 1 && name && name->assetClass == "stocks";
    if (!name || (attempt > 0 && !fundAttempt)) {
        return std::nullopt;
    }
    FetchRequest request;
    request.url = upstreamUrl("/api/quote/" + name->symbol.toPercentEncoding("-.", "") +
                              "/info?assetclass=" + (fundAttempt ? kFundClass : name->assetClass));
    request.format = BodyFormat::Json;
    request.maxBytes = kMaxJsonQuoteBodyBytes;
    request.timeoutMs = settings().timeoutMs;
    request.accept = kJsonType;
    return request;
}

ReadOutcome NasdaqSource::read(const QByteArray& symbol, const FetchOutcome& outcome) const {
    if (outcome.result != FetchResult::Ok) {
        return {outcome.result, outcome.cause, {}};
    }
    const platform::Result<QuoteFigures> figures = ReadNasdaqQuote(outcome.body, symbol);
    if (!figures) {
        return {FetchResult::BadFormat,
                "a bad answer: " + QByteArray::fromStdString(figures.error()),
                {}};
    }
    const FetchResult result =
        figures.value().state == QuoteState::NotKnown ? FetchResult::NotKnown : FetchResult::Ok;
    return {result, {}, figures.value()};
}

}  // namespace quotesite
