#pragma once

#include "quotesite/sources/QuoteFigures.h"
#include "quotesite/sources/SourceCheck.h"

#include <QByteArray>

#include <QDateTime>

#include <functional>
#include <map>
#include <vector>

namespace quotesite {

// A chart series, or why there is none.
struct ChartResult {
    ChartSeries series;
    bool unavailable = false;  // the source could not be asked; the symbol may well exist
    // Why there is no series, for the page that says no source could draw one: "Nasdaq gives
    // no daily history", a source's trouble; empty when there is a series.
    QByteArray why;

    bool operator==(const ChartResult&) const = default;
};

// What one source has done since the start, for the health and metrics paths.
struct SourceCounters {
    QByteArray name;  // "stooq", "nasdaq", "cboe", "simulated", "csv"
    // Upstream requests by result: "ok", "not_known", "http_error", "timeout", "bad_format",
    // "blocked", "too_large", "redirect", "budget" (not sent: the minute's budget was spent).
    std::map<QByteArray, qint64> upstreamResults;
    qint64 cacheHits = 0;    // symbols answered from the cache without asking upstream
    qint64 cacheMisses = 0;  // symbols that had to be asked for
    bool resting = false;    // failed lately and waits out its back-off
    QDateTime lastAnswer;    // last good upstream answer (invalid: none yet)
    QByteArray lastFailure;  // cause of the last failed upstream request (empty: none)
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

    // The same for a page a client asked for: client is the client's network as its connection
    // caps count it ("192.0.2.0/24", "2001:db8:1:2::/64"). A live source shares its upstream
    // budget fairly between the networks that ask. By default quotes() and chart().
    virtual void quotesFor(const QByteArray& /*client*/, QuotePageKind kind,
                           const std::vector<QByteArray>& symbols, QuotesDone done) {
        quotes(kind, symbols, std::move(done));
    }
    virtual void chartFor(const QByteArray& /*client*/, const QByteArray& symbol, ChartDone done) {
        chart(symbol, std::move(done));
    }

    // One entry per upstream source behind this one (none for a source that asks no upstream).
    virtual std::vector<SourceCounters> counters() const { return {}; }

    // Whether the source may know the symbol (has a name for it upstream): a chain answers a
    // symbol that only resting sources may know as unavailable rather than not known. By
    // default, any symbol.
    virtual bool mayKnow(const QByteArray& /*symbol*/) const { return true; }
    // The page's figures at once from what the source holds, asking nothing upstream: for a
    // source that rests, and for a page past the bound of pages waiting. freshOnly: a quote
    // older than the source's refresh time is unavailable too. By default the answer of
    // quotes() when it comes at once (a source that asks no upstream), else every symbol
    // unavailable.
    virtual QuoteBatch quotesNow(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                                 bool freshOnly = false);
    // The same for a chart.
    virtual ChartResult chartNow(const QByteArray& symbol);

    // What a chain says of the source when it gave no answer within its slice of a page, waitedMs
    // long: by default that it did not answer in time.
    virtual QByteArray silenceText(int waitedMs) const;
    // Asks for one symbol as a page would, for --check-sources; done is called exactly once as
    // for quotes(). The detail says what a user can act on. By default the source's answer to
    // a page of that one symbol.
    virtual void check(const QByteArray& symbol, CheckDone done);
};

}  // namespace quotesite
