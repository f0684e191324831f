#include "quotesite/history/SimulatedDayFill.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/sources/Market.h"
#include "quotesite/sources/SimulatedSource.h"

#include <algorithm>

namespace quotesite {

SimulatedDayFill::SimulatedDayFill(Listing listing, quint32 seed, SiteClock clock)
    : listing_(std::move(listing)), seed_(seed), clock_(std::move(clock)) {}

std::optional<SymbolPoint> SimulatedDayFill::latest(const QByteArray& symbol) const {
    const QuoteBatch batch =
        SimulatedBatch(listing_, seed_, clock_.now(), QuotePageKind::RealTime, {symbol});
    std::vector<SymbolPoint> points = PointsServed(batch);
    if (points.empty()) {
        return std::nullopt;
    }
    return points.front();
}

std::vector<DayFill::Minute> SimulatedDayFill::between(const QByteArray& symbol, const QDate& date,
                                                       int fromMinuteOfDay,
                                                       int toMinuteOfDay) const {
    std::vector<Minute> minutes;
    const ListedSymbol* listed = listing_.find(symbol);
    if (listed == nullptr || listed->status != ListingStatus::Active ||
        date.dayOfWeek() > Qt::Friday) {
        return minutes;
    }
    const int from = std::max(fromMinuteOfDay, kOpenMinute);
    const int to = std::min(toMinuteOfDay, kCloseMinute);
    SessionPoint point;
    point.sessionDay = TradingDayIndex(date);
    for (int minute = from; minute <= to; ++minute) {
        point.regularMinutes = minute - kOpenMinute;
        const Quote quote = QuoteAt(*listed, seed_, point);
        minutes.push_back({minute, quote.lastCents, quote.volume});
    }
    return minutes;
}

}  // namespace quotesite
