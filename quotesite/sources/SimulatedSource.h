#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/QuoteSource.h"

#include <QHash>

namespace quotesite {

// The figures of one page of the simulated market, and a chart series of it.
QuoteBatch SimulatedBatch(const Listing& listing, quint32 seed, const QDateTime& now,
                          QuotePageKind kind, const std::vector<QByteArray>& symbols);
ChartSeries SimulatedChart(const Listing& listing, quint32 seed, const QDateTime& now,
                           const QByteArray& symbol);

// The footnote of the simulated market's pages.
const char* SimulatedFootNote();
// What its pages say of their source.
PageSource SimulatedPageSource();

// The simulated market of the listing: deterministic per seed and clock, answered at once.
class SimulatedSource : public QuoteSource {
  public:
    SimulatedSource(Listing listing, quint32 seed, SiteClock clock);

    QByteArray describe() const override;
    const char* footNote() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;

  private:
    // A page's figures, which stay the same for the minute of the market they stand for.
    struct MinuteBatch {
        qint64 minute = 0;
        QuoteBatch batch;
    };

    Listing listing_;
    quint32 seed_;
    SiteClock clock_;
    QHash<QByteArray, MinuteBatch> batches_;  // by page kind and symbols
};

}  // namespace quotesite
