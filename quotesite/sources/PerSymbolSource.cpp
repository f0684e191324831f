#include "quotesite/sources/PerSymbolSource.h"

#include "quotesite/Figures.h"
#include "quotesite/SiteLog.h"
#include "quotesite/sources/PageWait.h"
#include "quotesite/sources/SourceCache.h"

#include <QSet>

#include <algorithm>

namespace quotesite {

struct PerSymbolSource::Fetch {
    QByteArray symbol;  // as Ticklane asks for it
    int attempt = 0;
    std::shared_ptr<UpstreamFetch> upstream;
    std::vector<std::function<void()>> waiters;
};

PerSymbolSource::PerSymbolSource(PerSymbolSettings settings, SiteClock clock, const char* name,
                                 const char* counterName, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      name_(name),
      budget_(settings_.upstream.host().toLatin1(), settings_.requestsPerMinute) {
    monotonic_.start();
    counters_.name = counterName;
    sweeper_.setInterval(kCacheSweepMs);
    connect(&sweeper_, &QTimer::timeout, this, &PerSymbolSource::sweep);
    sweeper_.start();
}

PerSymbolSource::~PerSymbolSource() {
    // Pending pages are dropped with their requests; no callback runs after this.
    for (const std::shared_ptr<Fetch>& fetch : std::as_const(inFlight_)) {
        if (fetch->upstream != nullptr) {
            fetch->upstream->cancel();
        }
    }
}

QByteArray PerSymbolSource::describe() const {
    return counters_.name + " (upstream " + settings_.upstream.toString().toLatin1() + ")";
}

std::vector<SourceCounters> PerSymbolSource::counters() const {
    SourceCounters counters = counters_;
    const qint64 pause = static_cast<qint64>(settings_.backoffSeconds) * 1000;
    counters.resting = paused() || (troubleSince_.isValid() && lastFailedMs_ >= 0 &&
                                    nowMs() - lastFailedMs_ < pause);
    return {counters};
}

QUrl PerSymbolSource::upstreamUrl(const QByteArray& path) const {
    return QUrl::fromEncoded(WithoutTrailingSlash(settings_.upstream.toEncoded()) + path);
}

bool PerSymbolSource::fresh(const QByteArray& symbol) const {
    return FetchedWithin(quotes_, symbol, nowMs(), settings_.refreshSeconds);
}

bool PerSymbolSource::backingOff(const QByteArray& symbol) const {
    return FailedWithin(failedAtMs_, symbol, nowMs(), settings_.backoffSeconds);
}

bool PerSymbolSource::paused() const {
    return pausedUntilMs_ >= 0 && nowMs() < pausedUntilMs_;
}

void PerSymbolSource::quotes(QuotePageKind /*kind*/, const std::vector<QByteArray>& symbols,
                             QuotesDone done) {
    std::vector<std::shared_ptr<Fetch>> waits;
    QSet<QByteArray> seen;
    for (const QByteArray& symbol : symbols) {
        if (seen.contains(symbol) || !requestFor(symbol, 0)) {
            continue;
        }
        seen.insert(symbol);
        MarkAsked(quotes_, symbol, nowMs(), useCount_);
        if (fresh(symbol)) {
            ++counters_.cacheHits;
            continue;
        }
        ++counters_.cacheMisses;
        if (std::shared_ptr<Fetch> fetch = fetchFor(symbol)) {
            waits.push_back(std::move(fetch));
        }
    }
    startQueued();
    auto answer = [this, symbols, done = std::move(done)] { done(batchFromCache(symbols)); };
    // Fetches that ended at once (the budget) have no waiters left to call.
    waits.erase(std::remove_if(waits.begin(), waits.end(),
                               [this](const std::shared_ptr<Fetch>& fetch) {
                                   return inFlight_.value(fetch->symbol) != fetch;
                               }),
                waits.end());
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

std::shared_ptr<PerSymbolSource::Fetch> PerSymbolSource::fetchFor(const QByteArray& symbol) {
    if (std::shared_ptr<Fetch> running = inFlight_.value(symbol)) {
        return running;
    }
    if (backingOff(symbol) || paused()) {
        return nullptr;
    }
    auto fetch = std::make_shared<Fetch>();
    fetch->symbol = symbol;
    inFlight_.insert(symbol, fetch);
    queue_.push_back(fetch);
    return fetch;
}

void PerSymbolSource::startQueued() {
    while (running_ < settings_.maxInFlight && !queue_.empty()) {
        const std::shared_ptr<Fetch> fetch = queue_.front();
        queue_.pop_front();
        if (paused()) {
            // Blocked meanwhile: not sent, and not counted as a request.
            release(fetch);
            continue;
        }
        if (!budget_.spend(nowMs())) {
            // Not sent: the page shows the symbol as unavailable and a later page asks again.
            CountResult(counters_, FetchResult::Budget, {}, clock_.now());
            release(fetch);
            continue;
        }
        send(fetch);
    }
}

void PerSymbolSource::send(const std::shared_ptr<Fetch>& fetch) {
    const std::optional<FetchRequest> request = requestFor(fetch->symbol, fetch->attempt);
    ++running_;
    ++upstreamRequests_;
    const std::weak_ptr<Fetch> weak = fetch;
    fetch->upstream =
        UpstreamFetch::start(network_, *request, [this, weak](const FetchOutcome& outcome) {
            if (const std::shared_ptr<Fetch> pending = weak.lock()) {
                --running_;
                finish(pending, outcome);
                startQueued();
            }
        });
}

void PerSymbolSource::finish(const std::shared_ptr<Fetch>& fetch, const FetchOutcome& outcome) {
    const ReadOutcome reading = read(fetch->symbol, outcome);
    CountResult(counters_, reading.result, reading.cause, clock_.now());
    if (reading.result == FetchResult::NotKnown && requestFor(fetch->symbol, fetch->attempt + 1)) {
        // Asked again in another form (a fund after a stock) before it counts as not known.
        ++fetch->attempt;
        queue_.push_front(fetch);
        return;
    }
    if (reading.result == FetchResult::Ok || reading.result == FetchResult::NotKnown) {
        store(fetch->symbol, reading.figures);
    } else {
        fail(fetch->symbol, reading.result, reading.cause);
    }
    release(fetch);
}

void PerSymbolSource::store(const QByteArray& symbol, const QuoteFigures& figures) {
    const qint64 now = nowMs();
    quotes_.insert(symbol, {figures, now, now, ++useCount_});
    failedAtMs_.remove(symbol);
    if (figures.state == QuoteState::Trades && figures.tradeTime.isValid()) {
        const QDate day = figures.tradeTime.toTimeZone(NewYorkZone()).date();
        if (!latestSession_.isValid() || day > latestSession_) {
            latestSession_ = day;
        }
    }
    TrimLeastRecent(quotes_, settings_.maxCachedSymbols);
    troubleSince_ = QDateTime();
    pausedUntilMs_ = -1;
}

void PerSymbolSource::fail(const QByteArray& symbol, FetchResult result, const QByteArray& cause) {
    const qint64 now = nowMs();
    lastFailedMs_ = now;
    failedAtMs_.insert(symbol, now);
    // A block answers every symbol alike: asking for the others now would only prolong it.
    if (result == FetchResult::Blocked) {
        pausedUntilMs_ = now + static_cast<qint64>(settings_.backoffSeconds) * 1000;
    }
    if (!troubleSince_.isValid()) {
        troubleSince_ = clock_.now();
    }
    troubleCause_ = cause;
    LogNote("upstream " + settings_.upstream.host().toLatin1() + " failed for " + symbol + ": " +
                cause + "; cached quotes are kept, next try in " +
                QByteArray::number(settings_.backoffSeconds) + " s",
            "upstream failure");
}

void PerSymbolSource::release(const std::shared_ptr<Fetch>& fetch) {
    if (inFlight_.value(fetch->symbol) == fetch) {
        inFlight_.remove(fetch->symbol);
    }
    const std::vector<std::function<void()>> waiters = std::move(fetch->waiters);
    fetch->waiters.clear();
    for (const auto& waiter : waiters) {
        waiter();
    }
}

QuoteBatch PerSymbolSource::batchFromCache(const std::vector<QByteArray>& symbols) const {
    QuoteBatch batch;
    batch.asOf = clock_.now();
    batch.sessionDate = latestSession_;
    batch.source = pageSource();
    batch.quotes.reserve(symbols.size());
    for (const QByteArray& symbol : symbols) {
        QuoteFigures figures;
        figures.symbol = symbol;
        figures.name = symbol;
        if (!requestFor(symbol, 0)) {
            figures.state = QuoteState::NotKnown;
        } else if (const auto it = quotes_.constFind(symbol); it != quotes_.constEnd()) {
            figures = it->figures;
            if (!batch.source.trouble.isEmpty() && !fresh(symbol) &&
                figures.state != QuoteState::NotKnown) {
                ++batch.source.cached;
            }
        } else {
            // Not answered (yet): the symbol may well exist.
            figures.state = QuoteState::Unavailable;
        }
        batch.quotes.push_back(std::move(figures));
    }
    return batch;
}

// "api.nasdaq.com unreachable since 4:02pm ET: HTTP 429 ..." while upstream fails.
PageSource PerSymbolSource::pageSource() const {
    PageSource source;
    source.kind = "live";
    source.name = name_;
    if (troubleSince_.isValid()) {
        QByteArray since;
        AppendClockTime(
            since, troubleSince_.toTimeZone(NewYorkZone()).time().msecsSinceStartOfDay() / 60000);
        source.trouble = settings_.upstream.host().toLatin1() + " unreachable since " + since +
                         " ET: " + troubleCause_;
    }
    return source;
}

void PerSymbolSource::chart(const QByteArray& symbol, ChartDone done) {
    // No history from this source: a chain asks the next one.
    ChartResult result;
    result.series.symbol = symbol;
    result.series.name = symbol;
    result.series.source = pageSource();
    result.unavailable = true;
    done(std::move(result));
}

void PerSymbolSource::sweep() {
    const qint64 now = nowMs();
    DropUnasked(quotes_, now - kUnaskedDropMs);
    const qint64 pause = static_cast<qint64>(settings_.backoffSeconds) * 1000;
    for (auto it = failedAtMs_.begin(); it != failedAtMs_.end();) {
        it = now - *it >= pause ? failedAtMs_.erase(it) : std::next(it);
    }
}

}  // namespace quotesite
