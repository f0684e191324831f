#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/QuoteSource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace quotesite {

struct ChainSettings {
    int pageLimitMs = kChainPageLimitMs;  // no page waits longer, failover included
    int reserveMs = kChainReserveMs;      // kept for each later source not resting
    qint64 firstRestMs = kChainFirstRestMs;
    qint64 longestRestMs = kChainLongestRestMs;
    // Steady milliseconds for the rests; empty: the chain's own steady clock.
    std::function<qint64()> nowMs;
    // The source left out of the chain for want of its key that would know a symbol no member
    // knows ("stooq" for ^DJI), or empty: such a symbol is listed without figures, not unknown.
    std::function<QByteArray(const QByteArray& symbol)> keyedOnly;
};

// Several quote sources in an order of preference, as one. Each symbol of a page goes to the
// first source that is not resting; a symbol that source could not answer or does not know goes
// to the next one within the same page, each row whole from one source. A source that fails
// rests, longer while it keeps failing, until a success: it is not asked meanwhile, what it
// holds still serves, and a symbol only resting sources may know is unavailable at once. No
// page waits past the page limit; its deadlines are in the site's one table.
class SourceChain : public QObject, public QuoteSource {
    Q_OBJECT
  public:
    struct Member {
        QByteArray name;  // "nasdaq", "cboe", "stooq": for the log and the counters
        std::unique_ptr<QuoteSource> source;
    };

    SourceChain(std::vector<Member> members, ChainSettings settings, SiteClock clock,
                QObject* parent = nullptr);
    ~SourceChain() override;

    QByteArray describe() const override;
    const char* footNote() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;
    void quotesFor(const QByteArray& client, QuotePageKind kind,
                   const std::vector<QByteArray>& symbols, QuotesDone done) override;
    void chartFor(const QByteArray& client, const QByteArray& symbol, ChartDone done) override;
    std::vector<SourceCounters> counters() const override;

    // Whether the member at this position rests now.
    bool resting(size_t member) const;

    struct PageAsk;   // one quote page on its way through the chain
    struct ChartAsk;  // one chart page on its way through the chain

  private:
    struct Health {
        int failures = 0;  // in a row
        qint64 restUntilMs = 0;
        QByteArray cause;      // of the last failure
        bool probing = false;  // back from its rest, tried by one page while the others skip it
    };

    qint64 nowMs() const;
    // The first member from `from` on that is not resting, or members_.size().
    size_t nextAwake(size_t from) const;
    // How long the member asked now may take: the page's limit less the reserve of every later
    // member that is not resting, yet never less than one reserve while the limit allows.
    int sliceMs(size_t member, qint64 deadlineMs) const;
    // probe: the page that tried it back from its rest, whose failure rests it again.
    void failed(size_t member, const QByteArray& cause, bool probe = false);
    void succeeded(size_t member);

    void askNext(const std::shared_ptr<PageAsk>& ask);
    // Takes what a resting member holds for the page's pending symbols (freshOnly: within its
    // refresh time), asking nothing upstream; a symbol it may know and does not give is
    // unavailable.
    void takeFromRest(const std::shared_ptr<PageAsk>& ask, size_t member, bool freshOnly);
    void take(const std::shared_ptr<PageAsk>& ask, size_t member,
              const std::vector<size_t>& positions, QuoteBatch batch);
    void finish(const std::shared_ptr<PageAsk>& ask);
    void askNext(const std::shared_ptr<ChartAsk>& ask);
    void take(const std::shared_ptr<ChartAsk>& ask, size_t member, ChartResult result);
    void finish(const std::shared_ptr<ChartAsk>& ask);
    // The page's trouble: every member that failed on it or rests, with its cause.
    QByteArray trouble(const std::vector<size_t>& failedOnPage) const;

    std::vector<Member> members_;
    std::vector<Health> health_;
    QHash<QByteArray, std::weak_ptr<PageAsk>> asking_;  // pages on their way, by kind and symbols
    ChainSettings settings_;
    SiteClock clock_;
    QElapsedTimer monotonic_;
};

}  // namespace quotesite
