#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/MinuteBudget.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/StooqCsv.h"
#include "quotesite/sources/UpstreamFetch.h"
#include "quotesite/sources/WorkerLink.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace quotesite {

struct StooqSettings {
    QUrl upstream{QStringLiteral("https://stooq.com")};
    // A quote younger than this is served without asking upstream.
    int refreshSeconds = kDefaultRefreshSeconds;
    int timeoutMs = kDefaultUpstreamTimeoutMs;  // per upstream request, whole answer included
    // After a failure, the symbols wait this long before a new try.
    int backoffSeconds = kDefaultBackoffSeconds;
    int requestsPerMinute = kDefaultUpstreamPerMinute;  // upstream requests in any minute
    int maxCachedSymbols = kDefaultMaxCachedSymbols;  // quotes kept; least recently asked go first
    QByteArray key;  // sent as apikey=; empty: none. Never in a log line or on a page.
};

// A gateway to Stooq's key-less CSV quotes over HTTP(S). Politeness: a cache per symbol, one
// upstream request at a time per symbol, a time limit per request, a pause after a failure and a
// budget of requests per minute. Memory: the caches hold a bounded number of symbols, and a
// symbol nobody asked for in a day is dropped.
// When upstream fails, cached quotes keep their old time and the rest are left out, so a client
// always gets its page within the time limit.
class StooqSource : public QObject, public QuoteSource {
    Q_OBJECT
  public:
    StooqSource(StooqSettings settings, SiteClock clock, QObject* parent = nullptr);
    ~StooqSource() override;

    QByteArray describe() const override;
    const char* footNote() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;
    std::vector<SourceCounters> counters() const override;

    // Upstream requests made so far (for the benchmark and the log).
    int upstreamRequests() const { return upstreamRequests_; }

    struct Fetch;  // one upstream request under way

  private:
    struct CachedQuote {
        StooqRow row;
        qint64 fetchedMs = 0;
        qint64 askedMs = 0;  // last page that wanted it
        quint64 used = 0;    // order of that page among all, for least-recently-used eviction
    };
    struct CachedHistory {
        StooqHistory history;
        QDate day;  // New York day it was fetched
        qint64 askedMs = 0;
        quint64 used = 0;
    };

    qint64 nowMs() const { return monotonic_.elapsed(); }
    bool fresh(const QByteArray& stooqSymbol) const;
    bool backingOff(const QByteArray& key) const;
    std::shared_ptr<Fetch> startFetch(const QUrl& url, const QList<QByteArray>& symbols,
                                      bool history);
    void finishFetch(const std::shared_ptr<Fetch>& fetch, FetchOutcome outcome);
    void readHistoryOnWorker(const std::shared_ptr<Fetch>& fetch, QByteArray body);
    void finishHistory(const std::shared_ptr<Fetch>& fetch, StooqHistory parsed);
    // Stores the quotes of a good answer; the result and cause of a bad one.
    std::pair<FetchResult, QByteArray> readQuotes(const Fetch& fetch, const QByteArray& body);
    // Ends a fetch: counted, no longer in flight, its failure noted, its waiting pages answered.
    void release(const std::shared_ptr<Fetch>& fetch, FetchResult result, const QByteArray& cause);
    // Runs answer once the fetches are in, or by the page's deadline.
    void answerAfter(const std::vector<std::shared_ptr<Fetch>>& waits,
                     std::function<void()> answer);
    // The symbols of a page that must be asked for; the fetches already under way join waits.
    QList<QByteArray> symbolsToAsk(const std::vector<QByteArray>& mapped,
                                   std::vector<std::shared_ptr<Fetch>>& waits);
    // False when the answer lists none of the fetch's symbols (nothing is stored then).
    bool storeQuotes(const Fetch& fetch, const StooqQuotes& parsed);
    void fail(const Fetch& fetch, const QByteArray& cause);
    QuoteBatch batchFromCache(const std::vector<QByteArray>& symbols,
                              const std::vector<QByteArray>& mapped);
    ChartResult chartFromCache(const QByteArray& symbol, const QByteArray& stooqSymbol) const;
    PageSource pageSource() const;
    QUrl quotesUrl(const QList<QByteArray>& symbols) const;
    QUrl historyUrl(const QByteArray& symbol) const;
    QByteArray keyQuery() const;  // "&apikey=..." with a key, else nothing
    // Takes one request from the minute's budget; false (counted) when spent.
    bool spendBudget();
    // Drops what nobody asked for in a day, and failures whose pause is over.
    void sweep();

    StooqSettings settings_;
    SiteClock clock_;
    QNetworkAccessManager network_;
    QElapsedTimer monotonic_;
    QHash<QByteArray, CachedQuote> quotes_;
    QHash<QByteArray, CachedHistory> histories_;
    QHash<QByteArray, qint64> failedAtMs_;  // symbol (or "h:" + symbol) -> time of last failure
    QHash<QByteArray, std::shared_ptr<Fetch>> inFlight_;  // same keys
    QDate latestSession_;
    int upstreamRequests_ = 0;
    MinuteBudget budget_;
    SourceCounters counters_;
    qint64 lastFailedMs_ = -1;
    quint64 useCount_ = 0;
    QTimer sweeper_;
    WorkerLink workers_{this};  // last: cut first, before anything a worker's result would use
    // Since when upstream has failed (invalid: it answers) and the last failure's cause.
    QDateTime troubleSince_;
    QByteArray troubleCause_;
};

}  // namespace quotesite
