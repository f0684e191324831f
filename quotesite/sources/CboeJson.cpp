#include "quotesite/sources/CboeJson.h"

#include "quotesite/SiteClock.h"
#include "quotesite/sources/JsonFigures.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quotesite {

namespace {

QuoteFigures FiguresOf(const QByteArray& symbol, const QJsonObject& data,
                       std::optional<qint64> priceCents) {
    QuoteFigures figures;
    figures.symbol = symbol;
    figures.name = symbol;
    std::optional<qint64> previous = PriceCents(data.value(QLatin1String("prev_day_close")));
    const std::optional<qint64> change = ChangeCents(data.value(QLatin1String("price_change")));
    if ((!previous || *previous == 0) && priceCents && change && *priceCents - *change > 0) {
        previous = *priceCents - *change;
    }
    if (previous && *previous == 0) {
        previous.reset();
    }
    figures.previousCloseCents = previous;
    figures.volume = CountOf(data.value(QLatin1String("volume")));
    figures.bidCents = QuotedCents(data.value(QLatin1String("bid")));
    figures.askCents = QuotedCents(data.value(QLatin1String("ask")));
    if (priceCents && *priceCents > 0) {
        figures.state = QuoteState::Trades;
        figures.lastCents = *priceCents;
        const QString time = data.value(QLatin1String("last_trade_time")).toString();
        if (const std::optional<QDateTime> parsed = ParseClockText(time)) {
            figures.tradeTime = *parsed;
        }
    } else if (previous) {
        // No trade yet in this session: the previous close stands.
        figures.state = QuoteState::NoTradeToday;
        figures.lastCents = *previous;
    } else {
        figures.state = QuoteState::Unavailable;
    }
    return figures;
}

}  // namespace

platform::Result<QuoteFigures> ReadCboeQuote(const QByteArray& body, const QByteArray& symbol) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return platform::Result<QuoteFigures>::Fail("not a JSON object");
    }
    const QJsonValue data = document.object().value(QLatin1String("data"));
    if (!data.isObject()) {
        return platform::Result<QuoteFigures>::Fail("no quote data");
    }
    const QJsonValue price = data.toObject().value(QLatin1String("current_price"));
    if (price.isUndefined()) {
        return platform::Result<QuoteFigures>::Fail("no current price");
    }
    return platform::Result<QuoteFigures>::Ok(
        FiguresOf(symbol, data.toObject(), PriceCents(price)));
}

}  // namespace quotesite
