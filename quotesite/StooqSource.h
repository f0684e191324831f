#pragma once

#include "quotesite/QuoteSource.h"
#include "quotesite/SiteClock.h"
#include "quotesite/StooqCsv.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <memory>

namespace quotesite {

struct StooqSettings {
    QUrl upstream{QStringLiteral("https://stooq.com")};
    int refreshSeconds = 60;  // a quote younger than this is served without asking upstream
    int timeoutMs = 10000;    // per upstream request, whole answer included
    int backoffSeconds = 30;  // after a failure, the symbols wait this long before a new try
};

// A gateway to Stooq's key-less CSV quotes over HTTP(S). Politeness: a cache per symbol, one
// upstream request at a time per symbol, a time limit per request and a pause after a failure.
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

    // Upstream requests made so far (for the benchmark and the log).
    int upstreamRequests() const { return upstreamRequests_; }

  private:
    struct Fetch;
    struct PageWait;
    struct CachedQuote {
        StooqRow row;
        qint64 fetchedMs = 0;
    };
    struct CachedHistory {
        StooqHistory history;
        QDate day;  // New York day it was fetched
    };

    qint64 nowMs() const { return monotonic_.elapsed(); }
    bool fresh(const QByteArray& stooqSymbol) const;
    bool backingOff(const QByteArray& key) const;
    std::shared_ptr<Fetch> startFetch(const QUrl& url, const QList<QByteArray>& symbols,
                                      bool history);
    void finishFetch(const std::shared_ptr<Fetch>& fetch);
    void answerByDeadline(const std::shared_ptr<PageWait>& wait);
    void storeQuotes(const Fetch& fetch, const StooqQuotes& parsed);
    void fail(const Fetch& fetch, const QByteArray& cause);
    QuoteBatch batchFromCache(const std::vector<QByteArray>& symbols,
                              const std::vector<QByteArray>& mapped);
    ChartResult chartFromCache(const QByteArray& symbol, const QByteArray& stooqSymbol) const;
    PageSource pageSource() const;
    QUrl quotesUrl(const QList<QByteArray>& symbols) const;
    QUrl historyUrl(const QByteArray& symbol) const;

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
    // Since when upstream has failed (invalid: it answers) and the last failure's cause.
    QDateTime troubleSince_;
    QByteArray troubleCause_;
};

}  // namespace quotesite
