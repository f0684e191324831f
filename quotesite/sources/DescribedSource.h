#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/AnswerReader.h"
#include "quotesite/sources/MinuteBudget.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/RequestAllowance.h"
#include "quotesite/sources/SourceDescription.h"
#include "quotesite/sources/SourceSymbols.h"
#include "quotesite/sources/UpstreamFetch.h"
#include "quotesite/sources/WorkerLink.h"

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

struct DescribedSettings {
    std::shared_ptr<const SourceDescription> description;
    QUrl upstream;   // empty: the description's
    QByteArray key;  // empty: none. Never in a log line, on a page or in a count.
    // A quote younger than this is served without asking upstream.
    int refreshSeconds = kDefaultRefreshSeconds;
    int timeoutMs = kDefaultUpstreamTimeoutMs;  // per upstream request, whole answer included
    // After a failure the symbols wait this long; after a refusal the whole source does, longer
    // while it keeps refusing.
    int backoffSeconds = kDefaultBackoffSeconds;
    int requestsPerMinute = 0;                        // 0: what the description documents
    int maxCachedSymbols = kDefaultMaxCachedSymbols;  // quotes kept; least recently asked go first
};

// The one live source, serving any source description: a cache per symbol with the refresh
// time, one request at a time per symbol and a few in all, the symbols of a page asked in
// batches where the source allows several a request, in the order the pages asked for them, a
// budget of requests per minute (and the longer budgets the source documents), a pause after a
// failure, for the whole source after a refusal, and bounded caches. A page goes out within the
// time limit with what the cache holds; a symbol without a cached quote is then "unavailable".
// Its history, when the source has one, draws the chart pages.
class DescribedSource : public QObject, public QuoteSource {
  public:
    DescribedSource(DescribedSettings settings, SiteClock clock, QObject* parent = nullptr);
    ~DescribedSource() override;

    QByteArray describe() const override;
    const char* footNote() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;
    void quotesFor(const QByteArray& client, QuotePageKind kind,
                   const std::vector<QByteArray>& symbols, QuotesDone done) override;
    void chartFor(const QByteArray& client, const QByteArray& symbol, ChartDone done) override;
    std::vector<SourceCounters> counters() const override;
    void check(const QByteArray& symbol, CheckDone done) override;
    bool mayKnow(const QByteArray& symbol) const override;
    QuoteBatch quotesNow(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                         bool freshOnly) override;
    ChartResult chartNow(const QByteArray& symbol) override;
    QByteArray silenceText(int waitedMs) const override;

    // Upstream requests made so far (for the benchmark and the log).
    int upstreamRequests() const { return upstreamRequests_; }
    const SourceDescription& description() const { return *settings_.description; }

    struct Fetch;  // one upstream request, queued or under way

  private:
    struct CachedQuote {
        QuoteFigures figures;  // symbol: the source's name
        qint64 fetchedMs = 0;
        qint64 askedMs = 0;
        quint64 used = 0;
    };
    struct CachedHistory {
        HistoryReading history;
        QDate day;  // New York day it was fetched
        qint64 askedMs = 0;
        quint64 used = 0;
    };

    qint64 nowMs() const { return monotonic_.elapsed(); }
    // The source's name of a symbol, worked out once from the description's rules.
    const std::optional<SourceSymbol>& nameOf(const QByteArray& symbol);
    bool fresh(const QByteArray& name) const;
    bool backingOff(const QByteArray& key) const;
    bool paused() const;
    // Queues the requests for these names (page order kept), in batches where the source
    // allows; each fetch joins `waits`.
    void queueQuotes(const std::vector<SourceSymbol>& names,
                     std::vector<std::shared_ptr<Fetch>>& waits, const QByteArray& client);
    std::shared_ptr<Fetch> queueHistory(const SourceSymbol& name, const QByteArray& client);
    void startQueued();
    // Takes the budget of a fetch; the names it has no room for are let go.
    bool spendBudget(const std::shared_ptr<Fetch>& fetch);
    void send(const std::shared_ptr<Fetch>& fetch);
    QUrl requestUrl(const Fetch& fetch) const;
    void finish(const std::shared_ptr<Fetch>& fetch, FetchOutcome outcome);
    void readHistoryOnWorker(const std::shared_ptr<Fetch>& fetch, FetchOutcome outcome);
    void finishHistory(const std::shared_ptr<Fetch>& fetch, HistoryReading reading);
    void store(const QByteArray& name, const QuoteFigures& figures);
    void fail(const Fetch& fetch, const AnswerReading& reading);
    // No connection at all: every other request to the host meets the same end (the host not
    // found, nobody listening), where some would otherwise hang until their time limit, so the
    // source rests and none of them is waited for.
    void stopAskingUnreachable();
    void succeeded();
    // Ends a fetch: no longer in flight, its waiting pages answered.
    void release(const std::shared_ptr<Fetch>& fetch);
    void answerAfter(const std::vector<std::shared_ptr<Fetch>>& waits,
                     std::function<void()> answer);
    QuoteBatch batchFromCache(const std::vector<QByteArray>& symbols,
                              const std::vector<QByteArray>& mapped,
                              const std::vector<std::shared_ptr<Fetch>>& waits) const;
    ChartResult chartFromCache(const QByteArray& symbol, const QByteArray& name) const;
    PageSource pageSource() const;
    RefusalContext refusalContext() const;
    QByteArray host() const;
    void sweep();

    DescribedSettings settings_;
    SiteClock clock_;
    QByteArray name_;  // the description's, for the counters and the log
    QNetworkAccessManager network_;
    QElapsedTimer monotonic_;
    MinuteBudget budget_;
    RequestAllowance allowance_;
    QHash<QByteArray, CachedQuote> quotes_;
    QHash<QByteArray, std::optional<SourceSymbol>> names_;  // our symbol -> the source's name
    QHash<QByteArray, CachedHistory> histories_;
    QHash<QByteArray, qint64> failedAtMs_;                // name (or "h:" + name) -> last failure
    QHash<QByteArray, QByteArray> historyFailures_;       // name -> how its history last failed
    QHash<QByteArray, std::shared_ptr<Fetch>> inFlight_;  // same keys: queued or under way
    std::deque<std::shared_ptr<Fetch>> queue_;            // waiting for a free request
    std::vector<std::shared_ptr<Fetch>> checks_;          // --check-sources requests under way
    int running_ = 0;
    qint64 pausedUntilMs_ = -1;  // after a refusal, no request before this
    int refusalsInARow_ = 0;     // refusals without a quiet spell between them
    qint64 lastRefusalMs_ = -1;
    qint64 lastFailedMs_ = -1;
    QDate latestSession_;
    int upstreamRequests_ = 0;
    quint64 useCount_ = 0;
    SourceCounters counters_;
    QTimer sweeper_;
    // Since when upstream has failed (invalid: it answers), and how.
    QDateTime troubleSince_;
    AnswerReading trouble_;
    WorkerLink workers_{this};  // last: cut first, before anything a worker's result would use
};

}  // namespace quotesite
