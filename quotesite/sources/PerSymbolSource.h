#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/MinuteBudget.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/UpstreamFetch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quotesite {

struct PerSymbolSettings {
    QUrl upstream;
    // A quote younger than this is served without asking upstream.
    int refreshSeconds = kDefaultRefreshSeconds;
    int timeoutMs = kDefaultUpstreamTimeoutMs;  // per upstream request, whole answer included
    // After a failure the symbol waits this long; after a block the whole source does.
    int backoffSeconds = kDefaultBackoffSeconds;
    int requestsPerMinute = kDefaultUpstreamPerMinute;  // upstream requests in any minute
    int maxCachedSymbols = kDefaultMaxCachedSymbols;  // quotes kept; least recently asked go first
    int maxInFlight = kDefaultMaxInFlight;            // upstream requests under way at once
};

// What a source made of one answer.
struct ReadOutcome {
    FetchResult result = FetchResult::Ok;  // Ok or NotKnown: figures hold the answer
    QByteArray cause;                      // why it failed, for the log
    QuoteFigures figures;
};

// A live source asked one request per symbol (Nasdaq, Cboe), with the politeness and bounds of
// the Stooq source: a cache per symbol with the refresh time, one request at a time per symbol
// and a few in all, a budget of requests per minute, a pause after a failure (for the whole
// source after a block), and bounded caches. A page goes out within the time limit with what
// the cache holds; a symbol without a cached quote is then "unavailable". It gives no history.
class PerSymbolSource : public QObject, public QuoteSource {
  public:
    ~PerSymbolSource() override;

    QByteArray describe() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;
    std::vector<SourceCounters> counters() const override;

    // Upstream requests made so far (for the benchmark and the log).
    int upstreamRequests() const { return upstreamRequests_; }

    struct Fetch;  // one symbol's upstream request, queued or under way

  protected:
    // name: the source's name on pages ("Nasdaq"); counterName: in the metrics ("nasdaq").
    PerSymbolSource(PerSymbolSettings settings, SiteClock clock, const char* name,
                    const char* counterName, QObject* parent);

    // The request for a symbol, or none when the source has no name for it. A symbol the
    // source does not know is asked again with the next attempt while there is one.
    virtual std::optional<FetchRequest> requestFor(const QByteArray& symbol, int attempt) const = 0;
    virtual ReadOutcome read(const QByteArray& symbol, const FetchOutcome& outcome) const = 0;

    const PerSymbolSettings& settings() const { return settings_; }
    // The source's base address with a path after it.
    QUrl upstreamUrl(const QByteArray& path) const;

  private:
    struct CachedQuote {
        QuoteFigures figures;
        qint64 fetchedMs = 0;
        qint64 askedMs = 0;
        quint64 used = 0;
    };

    qint64 nowMs() const { return monotonic_.elapsed(); }
    bool fresh(const QByteArray& symbol) const;
    bool backingOff(const QByteArray& symbol) const;
    bool paused() const;
    // Joins the page to the fetch of a symbol, starting one when needed; null when none runs.
    std::shared_ptr<Fetch> fetchFor(const QByteArray& symbol);
    void startQueued();
    void send(const std::shared_ptr<Fetch>& fetch);
    void finish(const std::shared_ptr<Fetch>& fetch, const FetchOutcome& outcome);
    void store(const QByteArray& symbol, const QuoteFigures& figures);
    void fail(const QByteArray& symbol, FetchResult result, const QByteArray& cause);
    void release(const std::shared_ptr<Fetch>& fetch);
    QuoteBatch batchFromCache(const std::vector<QByteArray>& symbols) const;
    PageSource pageSource() const;
    void sweep();

    PerSymbolSettings settings_;
    SiteClock clock_;
    const char* name_;
    QNetworkAccessManager network_;
    QElapsedTimer monotonic_;
    MinuteBudget budget_;
    QHash<QByteArray, CachedQuote> quotes_;
    QHash<QByteArray, qint64> failedAtMs_;
    QHash<QByteArray, std::shared_ptr<Fetch>> inFlight_;  // queued or under way, by symbol
    std::deque<std::shared_ptr<Fetch>> queue_;            // waiting for a free request
    int running_ = 0;
    qint64 pausedUntilMs_ = -1;  // after a block, no request before this
    qint64 lastFailedMs_ = -1;
    QDate latestSession_;
    int upstreamRequests_ = 0;
    quint64 useCount_ = 0;
    SourceCounters counters_;
    QTimer sweeper_;
    // Since when upstream has failed (invalid: it answers) and the last failure's cause.
    QDateTime troubleSince_;
    QByteArray troubleCause_;
};

}  // namespace quotesite
