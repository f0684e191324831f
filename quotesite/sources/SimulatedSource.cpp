#include "quotesite/sources/SimulatedSource.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/sources/Market.h"
#include "quotesite/sources/SourceChanges.h"

namespace quotesite {

namespace {

constexpr char kSimulatedName[] = "Simulated market";

constexpr char kSimulatedFootNote[] =
    "Quotes are simulated by the Ticklane quote site for testing and "
    "demonstration. They follow a made-up market and are not investment advice. Delayed "
    "quotes lag the market by 15 minutes. Real-time quotes show the latest simulated trade, "
    "the change since the previous close, the after-hours change since the close, and the "
    "best bid and ask. Prices are in U.S. dollars, volumes in shares, and times are New York "
    "time (ET).";

QuoteState StateOf(ListingStatus status) {
    switch (status) {
        case ListingStatus::Active:
            return QuoteState::Trades;
        case ListingStatus::Delisted:
            return QuoteState::Delisted;
        case ListingStatus::NoTrade:
            return QuoteState::NoTradeToday;
    }
    return QuoteState::NotKnown;
}

}  // namespace

SimulatedSource::SimulatedSource(Listing listing, quint32 seed, SiteClock clock)
    : listing_(std::move(listing)), seed_(seed), clock_(std::move(clock)) {}

QByteArray SimulatedSource::describe() const {
    return "simulated";
}

const char* SimulatedSource::footNote() const {
    return kSimulatedFootNote;
}

const char* SimulatedFootNote() {
    return kSimulatedFootNote;
}

PageSource SimulatedPageSource() {
    PageSource source;
    source.kind = "simulated";
    source.name = kSimulatedName;
    return source;
}

QuoteBatch SimulatedBatch(const Listing& listing, quint32 seed, const QDateTime& now,
                          QuotePageKind kind, const std::vector<QByteArray>& symbols) {
    QuoteBatch batch;
    batch.asOf = kind == QuotePageKind::Delayed ? now.addSecs(-kDelayedPageLagMinutes * 60) : now;
    const SessionPoint point = LocateSession(batch.asOf);
    batch.sessionDate = TradingDayDate(point.sessionDay);
    batch.source = SimulatedPageSource();
    batch.quotes.reserve(symbols.size());
    for (const QByteArray& symbol : symbols) {
        QuoteFigures figures;
        figures.symbol = symbol;
        const ListedSymbol* listed = listing.find(symbol);
        if (listed != nullptr) {
            const Quote quote = QuoteAt(*listed, seed, point);
            figures.name = listed->name;
            figures.state = StateOf(listed->status);
            figures.currency = listed->currency;
            figures.lastCents = quote.lastCents;
            figures.previousCloseCents = quote.previousCloseCents;
            figures.volume = quote.volume;
            if (quote.traded) {
                figures.tradeTime = QDateTime(
                    batch.sessionDate, QTime::fromMSecsSinceStartOfDay(quote.tradeMinute * 60000),
                    NewYorkZone());
            }
            figures.noTradeShowsZone = (listed->symbolHash & 1) != 0;
            figures.bidCents = quote.bidCents;
            figures.askCents = quote.askCents;
            figures.afterHoursChangeCents = quote.afterHoursChangeCents;
        }
        batch.quotes.push_back(std::move(figures));
    }
    return batch;
}

void SimulatedSource::quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                             QuotesDone done) {
    const QDateTime now = clock_.now();
    // Prices move once a minute: the figures of a page asked again within its minute are the
    // ones worked out the first time.
    const QDateTime asOf =
        kind == QuotePageKind::Delayed ? now.addSecs(-kDelayedPageLagMinutes * 60) : now;
    const qint64 minute = asOf.toMSecsSinceEpoch() / (60 * 1000);
    QByteArray key(1, kind == QuotePageKind::Delayed ? 'v' : 'e');
    for (const QByteArray& symbol : symbols) {
        key.append(',');
        key.append(symbol);
    }
    auto cached = batches_.find(key);
    if (cached == batches_.end() || cached->minute != minute) {
        if (cached == batches_.end() && batches_.size() >= kMaxSimulatedBatches) {
            batches_.clear();
        }
        cached =
            batches_.insert(key, {minute, SimulatedBatch(listing_, seed_, now, kind, symbols)});
    }
    QuoteBatch batch = cached->batch;
    batch.asOf = asOf;
    // The page stays as it is until its minute ends (a fixed clock's never does).
    batch.steadyUntilMs = SteadyNowMs() + clock_.msLeftInMinute();
    done(std::move(batch));
}

ChartSeries SimulatedChart(const Listing& listing, quint32 seed, const QDateTime& now,
                           const QByteArray& symbol) {
    ChartSeries series;
    series.symbol = symbol;
    series.source = SimulatedPageSource();
    const ListedSymbol* listed = listing.find(symbol);
    if (listed == nullptr) {
        return series;
    }
    series.known = true;
    series.name = listed->name;
    const SessionPoint point = LocateSession(now);
    series.previousCloseCents = QuoteAt(*listed, seed, point).previousCloseCents;
    for (const DailyBar& bar : YearOfDailyBars(*listed, seed, point)) {
        series.bars.push_back({bar.date, bar.closeCents, bar.volume});
    }
    return series;
}

void SimulatedSource::chart(const QByteArray& symbol, ChartDone done) {
    ChartResult result;
    result.series = SimulatedChart(listing_, seed_, clock_.now(), symbol);
    done(std::move(result));
}

}  // namespace quotesite
