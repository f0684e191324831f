#include "quotesite/sources/StooqSource.h"

#include "quotesite/Figures.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/SiteLog.h"
#include "quotesite/sources/PageWait.h"
#include "quotesite/sources/SourceCache.h"
#include "quotesite/sources/SourceKeys.h"
#include "quotesite/sources/StooqSymbols.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace quotesite {

namespace {

constexpr char kHistoryKeyPrefix[] = "h:";
constexpr char kStooqName[] = "Stooq";
constexpr char kCounterName[] = "stooq";

constexpr char kStooqFootNote[] =
    "Quotes come from Stooq (stooq.com) through this site, as Stooq publishes them: they may be "
    "delayed, and are not investment advice. Times are New York time (ET); a quote from an "
    "earlier session shows its date (month/day) instead. Bid, ask and after-hours figures are "
    "not given by this source.";

}  // namespace

struct StooqSource::Fetch {
    QList<QByteArray> symbols;  // Stooq's names
    QList<QByteArray> keys;     // in inFlight_ and failedAtMs_
    bool history = false;
    std::shared_ptr<UpstreamFetch> upstream;
    std::vector<std::function<void()>> waiters;
};

StooqSource::StooqSource(StooqSettings settings, SiteClock clock, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      budget_(settings_.upstream.host().toLatin1(), settings_.requestsPerMinute) {
    monotonic_.start();
    counters_.name = kCounterName;
    sweeper_.setInterval(kCacheSweepMs);
    connect(&sweeper_, &QTimer::timeout, this, &StooqSource::sweep);
    sweeper_.start();
}

bool StooqSource::spendBudget() {
    if (budget_.spend(nowMs())) {
        return true;
    }
    CountResult(counters_, FetchResult::Budget, {}, clock_.now());
    return false;
}

void StooqSource::sweep() {
    const qint64 now = nowMs();
    DropUnasked(quotes_, now - kUnaskedDropMs);
    DropUnasked(histories_, now - kUnaskedDropMs);
    const qint64 pause = static_cast<qint64>(settings_.backoffSeconds) * 1000;
    for (auto it = failedAtMs_.begin(); it != failedAtMs_.end();) {
        it = now - *it >= pause ? failedAtMs_.erase(it) : std::next(it);
    }
}

StooqSource::~StooqSource() {
    // Pending pages are dropped with their requests; no callback runs after this.
    for (const std::shared_ptr<Fetch>& fetch : std::as_const(inFlight_)) {
        if (fetch->upstream != nullptr) {
            fetch->upstream->cancel();
        }
    }
}

QByteArray StooqSource::describe() const {
    return "stooq (upstream " + settings_.upstream.toString().toLatin1() + ")";
}

const char* StooqSource::footNote() const {
    return kStooqFootNote;
}

std::vector<SourceCounters> StooqSource::counters() const {
    SourceCounters counters = counters_;
    counters.resting =
        lastFailedMs_ >= 0 && troubleSince_.isValid() &&
        nowMs() - lastFailedMs_ < static_cast<qint64>(settings_.backoffSeconds) * 1000;
    return {counters};
}

bool StooqSource::fresh(const QByteArray& stooqSymbol) const {
    return FetchedWithin(quotes_, stooqSymbol, nowMs(), settings_.refreshSeconds);
}

bool StooqSource::backingOff(const QByteArray& key) const {
    return FailedWithin(failedAtMs_, key, nowMs(), settings_.backoffSeconds);
}

// "stooq.com unreachable since 4:02pm ET: network error: ..." while upstream fails.
PageSource StooqSource::pageSource() const {
    PageSource source;
    source.kind = "live";
    source.name = kStooqName;
    if (troubleSince_.isValid()) {
        QByteArray since;
        AppendClockTime(
            since, troubleSince_.toTimeZone(NewYorkZone()).time().msecsSinceStartOfDay() / 60000);
        source.trouble = settings_.upstream.host().toLatin1() + " unreachable since " + since +
                         " ET: " + troubleCause_;
    }
    return source;
}

QUrl StooqSource::quotesUrl(const QList<QByteArray>& symbols) const {
    QByteArray joined;
    for (const QByteArray& symbol : symbols) {
        joined.append(joined.isEmpty() ? "" : "+").append(symbol.toPercentEncoding("-.", ""));
    }
    return QUrl::fromEncoded(WithoutTrailingSlash(settings_.upstream.toEncoded()) +
                             "/q/l/?s=" + joined + "&f=sd2t2ohlcpv&h&e=csv" + keyQuery());
}

QUrl StooqSource::historyUrl(const QByteArray& symbol) const {
    return QUrl::fromEncoded(WithoutTrailingSlash(settings_.upstream.toEncoded()) + "/q/d/l/?s=" +
                             symbol.toPercentEncoding("-.", "") + "&i=d" + keyQuery());
}

QByteArray StooqSource::keyQuery() const {
    return settings_.key.isEmpty() ? QByteArray() : "&apikey=" + settings_.key.toPercentEncoding();
}

std::shared_ptr<StooqSource::Fetch> StooqSource::startFetch(const QUrl& url,
                                                            const QList<QByteArray>& symbols,
                                                            bool history) {
    auto fetch = std::make_shared<Fetch>();
    fetch->symbols = symbols;
    fetch->history = history;
    for (const QByteArray& symbol : symbols) {
        fetch->keys.append(history ? kHistoryKeyPrefix + symbol : symbol);
    }
    for (const QByteArray& key : std::as_const(fetch->keys)) {
        inFlight_.insert(key, fetch);
    }
    FetchRequest request;
    request.url = url;
    request.format = BodyFormat::Csv;
    request.maxBytes = history ? kMaxHistoryBodyBytes : kMaxQuotesBodyBytes;
    request.timeoutMs = settings_.timeoutMs;
    ++upstreamRequests_;
    const std::weak_ptr<Fetch> weak = fetch;
    fetch->upstream = UpstreamFetch::start(network_, request, [this, weak](FetchOutcome outcome) {
        if (const std::shared_ptr<Fetch> pending = weak.lock()) {
            finishFetch(pending, std::move(outcome));
        }
    });
    return fetch;
}

void StooqSource::finishFetch(const std::shared_ptr<Fetch>& fetch, FetchOutcome outcome) {
    if (outcome.result != FetchResult::Ok) {
        release(fetch, outcome.result, outcome.cause);
    } else if (fetch->history) {
        readHistoryOnWorker(fetch, std::move(outcome.body));
    } else {
        const auto [result, cause] = readQuotes(*fetch, outcome.body);
        release(fetch, result, cause);
    }
}

// A history may be megabytes of rows: it is read on a worker, and the pages waiting for it are
// answered once it is in.
void StooqSource::readHistoryOnWorker(const std::shared_ptr<Fetch>& fetch, QByteArray body) {
    const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
    QThreadPool::globalInstance()->start(
        [link = workers_.share(), fetch, today, body = std::move(body)] {
            StooqHistory parsed = ParseStooqHistory(body, today, &link->abandoned);
            link->post([link, fetch, parsed = std::move(parsed)]() mutable {
                static_cast<StooqSource*>(link->owner)->finishHistory(fetch, std::move(parsed));
            });
        });
}

namespace {

// A CSV answer that is not the quotes: the daily limit is the source pushing back.
FetchResult ResultOfBody(UpstreamBody kind) {
    return kind == UpstreamBody::OverLimit || kind == UpstreamBody::Html ? FetchResult::Blocked
                                                                         : FetchResult::BadFormat;
}

}  // namespace

std::pair<FetchResult, QByteArray> StooqSource::readQuotes(const Fetch& fetch,
                                                           const QByteArray& body) {
    const StooqQuotes parsed = ParseStooqQuotes(body);
    if (parsed.kind != UpstreamBody::Csv) {
        return {ResultOfBody(parsed.kind), QByteArray("it answered ") + DescribeBody(parsed.kind)};
    }
    if (!storeQuotes(fetch, parsed)) {
        // A header without the asked rows says nothing about them: the cache stays.
        return {FetchResult::BadFormat, "its answer listed none of the asked symbols"};
    }
    return {FetchResult::Ok, {}};
}

void StooqSource::finishHistory(const std::shared_ptr<Fetch>& fetch, StooqHistory parsed) {
    if (parsed.kind != UpstreamBody::Csv) {
        release(fetch, ResultOfBody(parsed.kind),
                QByteArray("it answered ") + DescribeBody(parsed.kind));
        return;
    }
    {
        histories_.insert(fetch->symbols.front(),
                          {std::move(parsed), clock_.now().toTimeZone(NewYorkZone()).date(),
                           nowMs(), ++useCount_});
        TrimLeastRecent(histories_, kMaxCachedHistories);
        failedAtMs_.remove(fetch->keys.front());
        troubleSince_ = QDateTime();
    }
    release(fetch, FetchResult::Ok, {});
}

void StooqSource::release(const std::shared_ptr<Fetch>& fetch, FetchResult result,
                          const QByteArray& answerCause) {
    // An upstream's text (a redirect's target, an error) may quote the request with its key.
    const QByteArray cause = WithoutKey(answerCause, settings_.key);
    CountResult(counters_, result, cause.trimmed(), clock_.now());
    for (const QByteArray& key : std::as_const(fetch->keys)) {
        if (inFlight_.value(key) == fetch) {
            inFlight_.remove(key);
        }
    }
    if (result != FetchResult::Ok) {
        fail(*fetch, cause.trimmed());
    }
    const std::vector<std::function<void()>> waiters = std::move(fetch->waiters);
    fetch->waiters.clear();
    for (const auto& waiter : waiters) {
        waiter();
    }
}

bool StooqSource::storeQuotes(const Fetch& fetch, const StooqQuotes& parsed) {
    const qint64 now = nowMs();
    const bool named = std::any_of(parsed.rows.begin(), parsed.rows.end(),
                                   [](const StooqRow& row) { return !row.symbol.isEmpty(); });
    const bool listsAny = named ? std::any_of(parsed.rows.begin(), parsed.rows.end(),
                                              [&fetch](const StooqRow& row) {
                                                  return fetch.symbols.contains(row.symbol);
                                              })
                                : !parsed.rows.empty();
    if (!listsAny) {
        return false;
    }
    for (qsizetype i = 0; i < fetch.symbols.size(); ++i) {
        const QByteArray& symbol = fetch.symbols[i];
        CachedQuote entry;
        entry.fetchedMs = now;
        entry.askedMs = now;
        entry.used = ++useCount_;
        entry.row.symbol = symbol;
        if (named) {
            const auto it =
                std::find_if(parsed.rows.begin(), parsed.rows.end(),
                             [&symbol](const StooqRow& row) { return row.symbol == symbol; });
            if (it != parsed.rows.end()) {
                entry.row = *it;
            }
        } else if (i < static_cast<qsizetype>(parsed.rows.size())) {
            // No symbol column: the rows stand in the order asked.
            entry.row = parsed.rows[static_cast<size_t>(i)];
        }
        if (entry.row.known && entry.row.tradeTime.isValid()) {
            const QDate day = entry.row.tradeTime.toTimeZone(NewYorkZone()).date();
            if (!latestSession_.isValid() || day > latestSession_) {
                latestSession_ = day;
            }
        }
        quotes_.insert(symbol, entry);
        failedAtMs_.remove(symbol);
    }
    TrimLeastRecent(quotes_, settings_.maxCachedSymbols);
    troubleSince_ = QDateTime();
    if (parsed.badRows > 0) {
        LogNote("upstream " + settings_.upstream.host().toLatin1() + ": skipped " +
                    QByteArray::number(parsed.badRows) + " unreadable row(s) for " +
                    NamesForLog(fetch.symbols),
                "upstream unreadable rows");
    }
    return true;
}

void StooqSource::fail(const Fetch& fetch, const QByteArray& cause) {
    const qint64 now = nowMs();
    lastFailedMs_ = now;
    for (const QByteArray& key : fetch.keys) {
        failedAtMs_.insert(key, now);
    }
    if (!troubleSince_.isValid()) {
        troubleSince_ = clock_.now();
    }
    troubleCause_ = cause;
    LogNote("upstream " + settings_.upstream.host().toLatin1() + " failed for " +
                (fetch.history ? QByteArray("the history of ") : QByteArray()) +
                NamesForLog(fetch.symbols) + ": " + cause +
                "; cached quotes are kept, next try in " +
                QByteArray::number(settings_.backoffSeconds) + " s",
            "upstream failure");
}

QuoteBatch StooqSource::batchFromCache(const std::vector<QByteArray>& symbols,
                                       const std::vector<QByteArray>& mapped) {
    QuoteBatch batch;
    batch.asOf = clock_.now();
    batch.sessionDate = latestSession_;
    batch.source = pageSource();
    batch.quotes.reserve(symbols.size());
    for (size_t i = 0; i < symbols.size(); ++i) {
        QuoteFigures figures;
        figures.symbol = symbols[i];
        figures.name = symbols[i];
        const auto it = mapped[i].isEmpty() ? quotes_.constEnd() : quotes_.constFind(mapped[i]);
        if (it != quotes_.constEnd() && it->row.known) {
            const StooqRow& row = it->row;
            figures.state = QuoteState::Trades;
            figures.lastCents = row.closeCents;
            figures.previousCloseCents = row.previousCloseCents;
            figures.volume = row.volume;
            figures.tradeTime = row.tradeTime;
            figures.timeKnown = row.timeKnown;
            if (!batch.source.trouble.isEmpty() && !fresh(mapped[i])) {
                ++batch.source.cached;
            }
        } else if (it == quotes_.constEnd() && !mapped[i].isEmpty() &&
                   (failedAtMs_.contains(mapped[i]) || inFlight_.contains(mapped[i]))) {
            // Upstream failed (or has not answered by the deadline) and nothing is cached: the
            // symbol may well exist, so it is not reported unknown.
            figures.state = QuoteState::Unavailable;
        }
        batch.quotes.push_back(std::move(figures));
    }
    return batch;
}

void StooqSource::answerAfter(const std::vector<std::shared_ptr<Fetch>>& waits,
                              std::function<void()> answer) {
    if (waits.empty()) {
        answer();
        return;
    }
    const std::shared_ptr<PageWait> wait =
        PageWait::start(this, static_cast<int>(waits.size()), settings_.timeoutMs + kPageGraceMs,
                        std::move(answer));
    for (const std::shared_ptr<Fetch>& fetch : waits) {
        fetch->waiters.push_back(PageWait::waiter(wait));
    }
}

QList<QByteArray> StooqSource::symbolsToAsk(const std::vector<QByteArray>& mapped,
                                            std::vector<std::shared_ptr<Fetch>>& waits) {
    QList<QByteArray> toFetch;
    QSet<QByteArray> seen;
    for (const QByteArray& stooq : mapped) {
        if (stooq.isEmpty() || seen.contains(stooq)) {
            continue;
        }
        seen.insert(stooq);
        MarkAsked(quotes_, stooq, nowMs(), useCount_);
        if (fresh(stooq)) {
            ++counters_.cacheHits;
            continue;
        }
        ++counters_.cacheMisses;
        if (const auto running = inFlight_.value(stooq)) {
            if (std::find(waits.begin(), waits.end(), running) == waits.end()) {
                waits.push_back(running);
            }
        } else if (!backingOff(stooq)) {
            toFetch.append(stooq);
        }
    }
    return toFetch;
}

void StooqSource::quotes(QuotePageKind /*kind*/, const std::vector<QByteArray>& symbols,
                         QuotesDone done) {
    std::vector<QByteArray> mapped;
    mapped.reserve(symbols.size());
    for (const QByteArray& symbol : symbols) {
        mapped.push_back(StooqSymbol(symbol));
    }
    std::vector<std::shared_ptr<Fetch>> waits;
    const QList<QByteArray> toFetch = symbolsToAsk(mapped, waits);
    for (qsizetype from = 0; from < toFetch.size(); from += kMaxSymbolsPerUpstreamRequest) {
        if (!spendBudget()) {
            break;  // the rest are answered from the cache, or left out
        }
        const QList<QByteArray> chunk = toFetch.mid(from, kMaxSymbolsPerUpstreamRequest);
        waits.push_back(startFetch(quotesUrl(chunk), chunk, false));
    }
    auto answer = [this, symbols, mapped, done = std::move(done)] {
        done(batchFromCache(symbols, mapped));
    };
    answerAfter(waits, std::move(answer));
}

ChartResult StooqSource::chartFromCache(const QByteArray& symbol,
                                        const QByteArray& stooqSymbol) const {
    ChartResult result;
    result.series.symbol = symbol;
    result.series.name = symbol;
    result.series.source = pageSource();
    const auto it = histories_.constFind(stooqSymbol);
    if (it == histories_.constEnd()) {
        result.unavailable = true;
        return result;
    }
    result.series.bars = it->history.bars;
    result.series.known = !it->history.noData && !result.series.bars.empty();
    // The chart marks the previous close of the quote, as the quote pages show it.
    if (const auto quote = quotes_.constFind(stooqSymbol);
        quote != quotes_.constEnd() && quote->row.known) {
        result.series.previousCloseCents = quote->row.previousCloseCents;
    }
    return result;
}

void StooqSource::chart(const QByteArray& symbol, ChartDone done) {
    const QByteArray stooq = StooqSymbol(symbol);
    if (stooq.isEmpty()) {
        ChartResult unknown;
        unknown.series.symbol = symbol;
        done(std::move(unknown));
        return;
    }
    const QByteArray key = kHistoryKeyPrefix + stooq;
    const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
    auto answer = [this, symbol, stooq, done = std::move(done)] {
        done(chartFromCache(symbol, stooq));
    };
    std::vector<std::shared_ptr<Fetch>> waits;
    if (std::shared_ptr<Fetch> fetch = inFlight_.value(key)) {
        waits.push_back(fetch);
    } else {
        const auto cached = histories_.find(stooq);
        if (cached != histories_.end()) {
            cached->askedMs = nowMs();
            cached->used = ++useCount_;
        }
        if ((cached == histories_.end() || cached->day != today) && !backingOff(key) &&
            spendBudget()) {
            waits.push_back(startFetch(historyUrl(stooq), {stooq}, true));
        }
    }
    // The quote gives the previous close; one cached at any age will do.
    if (std::shared_ptr<Fetch> fetch = inFlight_.value(stooq)) {
        waits.push_back(fetch);
    } else if (!quotes_.contains(stooq) && !backingOff(stooq) && spendBudget()) {
        waits.push_back(startFetch(quotesUrl({stooq}), {stooq}, false));
    }
    answerAfter(waits, std::move(answer));
}

}  // namespace quotesite
