#include "quotesite/sources/QuoteSource.h"

#include <memory>
#include <optional>

namespace quotesite {

QuoteBatch QuoteSource::quotesNow(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                                  bool /*freshOnly*/) {
    // The answer may come later, after this returns: it then finds nobody waiting for it.
    auto answered = std::make_shared<std::optional<QuoteBatch>>();
    quotes(kind, symbols, [answered](QuoteBatch batch) { *answered = std::move(batch); });
    if (answered->has_value()) {
        return std::move(**answered);
    }
    QuoteBatch batch;
    for (const QByteArray& symbol : symbols) {
        QuoteFigures figures;
        figures.symbol = symbol;
        figures.name = symbol;
        figures.state = QuoteState::Unavailable;
        batch.quotes.push_back(std::move(figures));
    }
    return batch;
}

QByteArray QuoteSource::silenceText(int waitedMs) const {
    return "no answer within " + QByteArray::number(waitedMs) + " ms";
}

ChartResult QuoteSource::chartNow(const QByteArray& symbol) {
    auto answered = std::make_shared<std::optional<ChartResult>>();
    chart(symbol, [answered](ChartResult result) { *answered = std::move(result); });
    if (answered->has_value()) {
        return std::move(**answered);
    }
    ChartResult result;
    result.series.symbol = symbol;
    result.series.name = symbol;
    result.unavailable = true;
    return result;
}

}  // namespace quotesite
