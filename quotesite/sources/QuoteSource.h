#pragma once

#include "quotesite/pages/QuotePages.h"
#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>

#include <functional>
#include <vector>

namespace quotesite {

// A chart series, or why there is none.
struct ChartResult {
    ChartSeries series;
    bool unavailable = false;  // the source could not be asked; the symbol may well exist
};

using QuotesDone = std::function<void(QuoteBatch)>;
using ChartDone = std::function<void(ChartResult)>;

// Where the figures of the pages come from. Every call runs on the site's thread; `done` is
// called exactly once, at once or later from the event loop, and never after the source is
// destroyed.
class QuoteSource {
  public:
    virtual ~QuoteSource() = default;

    // "simulated", "stooq (https://stooq.com)", "csv:/path/prices.csv": for the start line.
    virtual QByteArray describe() const = 0;
    // Fixed text under every page: where the quotes come from.
    virtual const char* footNote() const = 0;

    // Figures for the symbols of one page (upper case, request order), one entry per symbol.
    virtual void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                        QuotesDone done) = 0;
    // One year of daily closes for the chart page.
    virtual void chart(const QByteArray& symbol, ChartDone done) = 0;
};

}  // namespace quotesite
