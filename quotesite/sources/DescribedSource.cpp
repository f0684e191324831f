#include "quotesite/sources/DescribedSource.h"

#include "quotesite/Figures.h"
#include "quotesite/SiteLog.h"
#include "quotesite/sources/PageWait.h"
#include "quotesite/sources/SourceCache.h"
#include "quotesite/sources/SourceChanges.h"
#include "quotesite/sources/SourceKeys.h"

#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <limits>

namespace quotesite {

namespace {

constexpr char kHistoryKeyPrefix[] = "h:";
// A source that has not refused for this long starts again from the shortest rest.
constexpr qint64 kRefusalMemoryMs = 10 * 60 * 1000;

QByteArray HistoryKey(const QByteArray& name) {
    return kHistoryKeyPrefix + name;
}

// "4:02pm" of an instant, New York time.
QByteArray ClockOf(const QDateTime& instant) {
    QByteArray text;
    AppendClockTime(text, instant.toTimeZone(NewYorkZone()).time().msecsSinceStartOfDay() / 60000);
    return text;
}

// "2:31:05pm" of an instant, New York time: when a spent budget has room again.
QByteArray SecondsClockOf(const QDateTime& instant) {
    const QTime time = instant.toTimeZone(NewYorkZone()).time();
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QByteArray::number(hour) + ':' +
           QByteArray::number(time.minute()).rightJustified(2, '0') + ':' +
           QByteArray::number(time.second()).rightJustified(2, '0') +
           (time.hour() < 12 ? "am" : "pm");
}

QByteArray Encoded(const QByteArray& value) {
    return value.toPercentEncoding();
}

}  // namespace

struct DescribedSource::Fetch {
    std::vector<QByteArray> names;  // the source's names of the symbols
    std::vector<QByteArray> keys;   // in inFlight_ and failedAtMs_
    std::vector<std::pair<QByteArray, QByteArray>> vars;
    bool history = false;
    int attempt = 0;           // asked again in another form of the symbol
    qint64 sentMs = -1;        // when it last went upstream
    bool budgetSpent = false;  // some of its names were not asked: the budget was spent
    qint64 budgetRoomMs = 0;   // when the budget has room again
    QByteArray client;         // the network whose page queued it: its share of the budget pays
    std::function<void(QuotesReading)> checked;  // for --check-sources: the reading itself
    std::shared_ptr<UpstreamFetch> upstream;
    std::vector<std::function<void()>> waiters;
};

DescribedSource::DescribedSource(DescribedSettings settings, SiteClock clock, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      name_(settings_.description->name),
      budget_(host(), settings_.requestsPerMinute > 0 ? settings_.requestsPerMinute
                                                      : settings_.description->requestsPerMinute()),
      allowance_(settings_.description->budgets) {
    if (!settings_.upstream.isValid() || settings_.upstream.isEmpty()) {
        settings_.upstream = settings_.description->upstream;
    }
    monotonic_.start();
    counters_.name = name_;
    sweeper_.setInterval(kCacheSweepMs);
    connect(&sweeper_, &QTimer::timeout, this, &DescribedSource::sweep);
    sweeper_.start();
}

DescribedSource::~DescribedSource() {
    // Pending pages are dropped with their requests; no callback runs after this. A waiting
    // page holds its fetches and they hold it: the waiters go, so that neither outlives us.
    for (const std::shared_ptr<Fetch>& fetch : std::as_const(inFlight_)) {
        if (fetch->upstream != nullptr) {
            fetch->upstream->cancel();
        }
        fetch->waiters.clear();
    }
    for (const std::shared_ptr<Fetch>& fetch : queue_) {
        fetch->waiters.clear();
    }
    for (const std::shared_ptr<Fetch>& fetch : checks_) {
        if (fetch->upstream != nullptr) {
            fetch->upstream->cancel();
        }
        fetch->waiters.clear();
    }
}

QByteArray DescribedSource::host() const {
    const QUrl& upstream =
        settings_.upstream.isEmpty() ? settings_.description->upstream : settings_.upstream;
    return upstream.host().toLatin1();
}

QByteArray DescribedSource::describe() const {
    return name_ + " (upstream " + settings_.upstream.toString().toLatin1() + ")";
}

const char* DescribedSource::footNote() const {
    return settings_.description->footNote.constData();
}

std::vector<SourceCounters> DescribedSource::counters() const {
    SourceCounters counters = counters_;
    const qint64 pause = static_cast<qint64>(settings_.backoffSeconds) * 1000;
    counters.resting = paused() || (troubleSince_.isValid() && lastFailedMs_ >= 0 &&
                                    nowMs() - lastFailedMs_ < pause);
    return {counters};
}

bool DescribedSource::fresh(const QByteArray& name) const {
    return FetchedWithin(quotes_, name, nowMs(), settings_.refreshSeconds);
}

bool DescribedSource::backingOff(const QByteArray& key) const {
    return FailedWithin(failedAtMs_, key, nowMs(), settings_.backoffSeconds);
}

bool DescribedSource::paused() const {
    return pausedUntilMs_ >= 0 && nowMs() < pausedUntilMs_;
}

RefusalContext DescribedSource::refusalContext() const {
    const SourceDescription& description = *settings_.description;
    return {description.title, description.keySite, description.key != KeyNeed::None,
            !settings_.key.isEmpty(), settings_.timeoutMs / 1000};
}

// A request it took and has not answered is a stall, named as its own time limit names one.
QByteArray DescribedSource::silenceText(int waitedMs) const {
    for (const std::shared_ptr<Fetch>& fetch : std::as_const(inFlight_)) {
        if (fetch->upstream != nullptr && fetch->upstream->requestSent()) {
            RefusalContext context = refusalContext();
            context.timeoutSeconds = std::max(1, waitedMs / 1000);
            return UserText(SourceRefusal::Stalled, context);
        }
    }
    return QuoteSource::silenceText(waitedMs);
}

// What a source in trouble says on a page: the refusal in a user's words, or since when it
// could not be reached, or since when it fails.
PageSource DescribedSource::pageSource() const {
    PageSource source;
    source.kind = "live";
    source.name = settings_.description->title;
    if (!troubleSince_.isValid()) {
        return source;
    }
    if (trouble_.result == FetchResult::Refused) {
        source.trouble = UserText(trouble_.refusal, refusalContext());
    } else {
        source.trouble = host() +
                         (trouble_.result == FetchResult::Unreachable ? " unreachable since "
                                                                      : " has failed since ") +
                         ClockOf(troubleSince_) + " ET: " + trouble_.cause;
    }
    return source;
}

void DescribedSource::quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                             QuotesDone done) {
    quotesFor({}, kind, symbols, std::move(done));
}

void DescribedSource::quotesFor(const QByteArray& client, QuotePageKind /*kind*/,
                                const std::vector<QByteArray>& symbols, QuotesDone done) {
    // One look at the clock for the whole page: a page of cached quotes is mostly look-ups.
    const qint64 now = nowMs();
    // A client that asks counts among those sharing the budget, whether or not it spends now.
    budget_.noteAsked(client, now);
    // The source's name of each symbol (empty: it has none), shared with its table of names.
    std::vector<QByteArray> mapped;
    mapped.reserve(symbols.size());
    std::vector<std::shared_ptr<Fetch>> waits;
    std::vector<SourceSymbol> toFetch;
    for (const QByteArray& symbol : symbols) {
        const std::optional<SourceSymbol>& known = nameOf(symbol);
        mapped.push_back(known ? known->name : QByteArray());
        if (!known) {
            continue;
        }
        const QByteArray& name = known->name;
        // A page names a few dozen symbols at most: a look back finds one named twice.
        if (std::find(mapped.begin(), mapped.end() - 1, name) != mapped.end() - 1) {
            continue;
        }
        if (const auto cached = quotes_.find(name); cached != quotes_.end()) {
            cached->askedMs = now;
            cached->used = ++useCount_;
            if (now - cached->fetchedMs < static_cast<qint64>(settings_.refreshSeconds) * 1000) {
                ++counters_.cacheHits;
                continue;
            }
        }
        ++counters_.cacheMisses;
        if (const std::shared_ptr<Fetch> running = inFlight_.value(name)) {
            if (std::find(waits.begin(), waits.end(), running) == waits.end()) {
                waits.push_back(running);
            }
        } else if (!backingOff(name) && !paused()) {
            toFetch.push_back(*known);
        }
    }
    if (waits.empty() && toFetch.empty()) {
        // All from the cache: the page goes out at once.
        done(batchFromCache(symbols, mapped, waits));
        return;
    }
    queueQuotes(toFetch, waits, client);
    startQueued();
    auto answer = [this, symbols, mapped, waits, done = std::move(done)] {
        done(batchFromCache(symbols, mapped, waits));
    };
    answerAfter(waits, std::move(answer));
}

const std::optional<SourceSymbol>& DescribedSource::nameOf(const QByteArray& symbol) {
    auto known = names_.find(symbol);
    if (known == names_.end()) {
        if (names_.size() >= kMaxRememberedNames) {
            names_.clear();
        }
        known = names_.insert(symbol, SourceSymbolOf(*settings_.description, symbol));
    }
    return *known;
}

bool DescribedSource::mayKnow(const QByteArray& symbol) const {
    return SourceSymbolOf(*settings_.description, symbol).has_value();
}

QuoteBatch DescribedSource::quotesNow(QuotePageKind /*kind*/,
                                      const std::vector<QByteArray>& symbols, bool freshOnly) {
    std::vector<QByteArray> mapped;
    mapped.reserve(symbols.size());
    for (const QByteArray& symbol : symbols) {
        const std::optional<SourceSymbol>& known = nameOf(symbol);
        mapped.push_back(known ? known->name : QByteArray());
        if (known) {
            MarkAsked(quotes_, known->name, nowMs(), useCount_);
        }
    }
    QuoteBatch batch = batchFromCache(symbols, mapped, {});
    for (size_t i = 0; i < batch.quotes.size(); ++i) {
        if (freshOnly && !mapped[i].isEmpty() && batch.quotes[i].state != QuoteState::NotKnown &&
            !fresh(mapped[i])) {
            batch.quotes[i].state = QuoteState::Unavailable;
        }
    }
    return batch;
}

ChartResult DescribedSource::chartNow(const QByteArray& symbol) {
    const std::optional<SourceSymbol> mapped = SourceSymbolOf(*settings_.description, symbol);
    if (!settings_.description->history.given || !mapped) {
        ChartResult result;
        result.series.symbol = symbol;
        result.series.name = symbol;
        result.series.source = pageSource();
        result.unavailable = !settings_.description->history.given;
        return result;
    }
    return chartFromCache(symbol, mapped->name);
}

void DescribedSource::queueQuotes(const std::vector<SourceSymbol>& names,
                                  std::vector<std::shared_ptr<Fetch>>& waits,
                                  const QByteArray& client) {
    const int batch = std::max(settings_.description->quotes.batch, 1);
    std::shared_ptr<Fetch> open;
    for (const SourceSymbol& name : names) {
        if (open == nullptr || static_cast<int>(open->names.size()) >= batch ||
            open->vars != name.vars) {
            open = std::make_shared<Fetch>();
            open->vars = name.vars;
            open->client = client;
            queue_.push_back(open);
            waits.push_back(open);
        }
        open->names.push_back(name.name);
        open->keys.push_back(name.name);
        inFlight_.insert(name.name, open);
    }
}

std::shared_ptr<DescribedSource::Fetch> DescribedSource::queueHistory(const SourceSymbol& name,
                                                                      const QByteArray& client) {
    auto fetch = std::make_shared<Fetch>();
    fetch->history = true;
    fetch->client = client;
    fetch->vars = name.vars;
    fetch->names.push_back(name.name);
    fetch->keys.push_back(HistoryKey(name.name));
    inFlight_.insert(fetch->keys.front(), fetch);
    queue_.push_back(fetch);
    return fetch;
}

bool DescribedSource::spendBudget(const std::shared_ptr<Fetch>& fetch) {
    const qint64 now = nowMs();
    const bool perSymbol = settings_.description->costPerSymbol && !fetch->history;
    size_t allowed = 0;
    const size_t wanted = perSymbol ? fetch->names.size() : 1;
    // The minute's budget is asked first: a unit it refuses takes nothing from the others.
    while (allowed < wanted && budget_.allows(fetch->client, now) && allowance_.spend(now, 1) &&
           budget_.spend(fetch->client, now)) {
        ++allowed;
    }
    if (allowed == wanted) {
        return true;
    }
    fetch->budgetSpent = true;
    fetch->budgetRoomMs =
        std::max(budget_.nextRoomMs(fetch->client, now), allowance_.nextRoomMs(now));
    CountResult(counters_, FetchResult::Budget, {}, clock_.now());
    if (!perSymbol || allowed == 0) {
        return false;
    }
    // The names past the budget wait for a later page; those first asked for go now.
    for (size_t i = allowed; i < fetch->names.size(); ++i) {
        if (inFlight_.value(fetch->keys[i]) == fetch) {
            inFlight_.remove(fetch->keys[i]);
        }
    }
    fetch->names.resize(allowed);
    fetch->keys.resize(allowed);
    return true;
}

void DescribedSource::startQueued() {
    while (running_ < settings_.description->inFlight && !queue_.empty()) {
        const std::shared_ptr<Fetch> fetch = queue_.front();
        queue_.pop_front();
        if (paused()) {
            // Refused meanwhile: not sent, and not counted as a request.
            release(fetch);
            continue;
        }
        if (!spendBudget(fetch)) {
            // Not sent: the page shows the symbols as unavailable and a later page asks again.
            release(fetch);
            continue;
        }
        send(fetch);
    }
}

QUrl DescribedSource::requestUrl(const Fetch& fetch) const {
    const RequestDescription& request =
        fetch.history ? settings_.description->history : settings_.description->quotes;
    QByteArray path = request.path;
    QByteArray joined;
    for (const QByteArray& name : fetch.names) {
        joined.append(joined.isEmpty() ? QByteArray() : request.join).append(Encoded(name));
    }
    path.replace("{symbols}", joined);
    path.replace("{symbol}", Encoded(fetch.names.front()));
    const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
    path.replace("{from}", today.addYears(-1).toString(Qt::ISODate).toLatin1());
    path.replace("{to}", today.toString(Qt::ISODate).toLatin1());
    for (auto [name, value] : fetch.vars) {
        if (fetch.attempt > 0 && request.retryUnknown &&
            request.retryUnknown->first.first == name &&
            request.retryUnknown->first.second == value) {
            value = request.retryUnknown->second;
        }
        path.replace("{" + name + "}", Encoded(value));
    }
    if (!settings_.key.isEmpty()) {
        path.append(path.contains('?') ? '&' : '?')
            .append(settings_.description->keyQuery)
            .append('=')
            .append(Encoded(settings_.key));
    }
    return QUrl::fromEncoded(WithoutTrailingSlash(settings_.upstream.toEncoded()) + path);
}

void DescribedSource::send(const std::shared_ptr<Fetch>& fetch) {
    const RequestDescription& request =
        fetch->history ? settings_.description->history : settings_.description->quotes;
    FetchRequest get;
    get.url = requestUrl(*fetch);
    get.maxBytes = request.maxBytes;
    get.timeoutMs = settings_.timeoutMs;
    get.accept = request.accept;
    get.secret = settings_.key;
    fetch->sentMs = nowMs();
    ++running_;
    ++upstreamRequests_;
    const std::weak_ptr<Fetch> weak = fetch;
    fetch->upstream = UpstreamFetch::start(network_, get, [this, weak](FetchOutcome outcome) {
        if (const std::shared_ptr<Fetch> pending = weak.lock()) {
            pending->upstream = nullptr;
            --running_;
            finish(pending, std::move(outcome));
            startQueued();
        }
    });
}

void DescribedSource::finish(const std::shared_ptr<Fetch>& fetch, FetchOutcome outcome) {
    // An upstream's text (a redirect's target, an error) may quote the request with its key.
    outcome.cause = WithoutKey(outcome.cause, settings_.key).trimmed();
    if (fetch->history) {
        readHistoryOnWorker(fetch, std::move(outcome));
        return;
    }
    QuotesReading reading =
        ReadQuotesAnswer(*settings_.description, outcome, fetch->names, settings_.key);
    // The reading may quote the answer (another symbol's name), which may quote the key.
    reading.cause = WithoutKey(reading.cause, settings_.key);
    const auto& retry = settings_.description->quotes.retryUnknown;
    const bool unknown = reading.result == FetchResult::NotKnown ||
                         (reading.result == FetchResult::Ok && reading.figures.size() == 1 &&
                          reading.figures.front().state == QuoteState::NotKnown);
    if (unknown && retry && fetch->attempt == 0 && fetch->names.size() == 1 &&
        std::find(fetch->vars.begin(), fetch->vars.end(), retry->first) != fetch->vars.end()) {
        // Asked again in another form (a fund after a stock) before it counts as not known.
        CountResult(counters_, FetchResult::NotKnown, {}, clock_.now());
        ++fetch->attempt;
        if (fetch->checked) {
            send(fetch);
        } else {
            queue_.push_front(fetch);
        }
        return;
    }
    CountResult(counters_, reading.result, reading.cause, clock_.now(), to_string(reading.refusal));
    if (fetch->checked) {
        const auto checked = std::move(fetch->checked);
        fetch->checked = nullptr;
        checks_.erase(std::remove(checks_.begin(), checks_.end(), fetch), checks_.end());
        checked(std::move(reading));
        return;
    }
    if (reading.result == FetchResult::Ok || reading.result == FetchResult::NotKnown) {
        for (const QuoteFigures& figures : reading.figures) {
            store(figures.symbol, figures);
        }
        succeeded();
        if (reading.badRows > 0) {
            LogNote("upstream " + host() + ": skipped " + QByteArray::number(reading.badRows) +
                        " unreadable row(s) for " +
                        NamesForLog(QList<QByteArray>(fetch->names.begin(), fetch->names.end())),
                    "upstream unreadable rows");
        }
    } else {
        fail(*fetch, reading);
        // A batch refused for some of its symbols gave the others.
        for (const QuoteFigures& figures : reading.figures) {
            if (figures.state == QuoteState::Trades || figures.state == QuoteState::NoTradeToday) {
                store(figures.symbol, figures);
            }
        }
    }
    release(fetch);
    if (reading.result == FetchResult::Unreachable) {
        stopAskingUnreachable();
    }
}

void DescribedSource::stopAskingUnreachable() {
    const qint64 now = nowMs();
    pausedUntilMs_ = std::max(pausedUntilMs_, now + settings_.backoffSeconds * qint64{1000});
    std::vector<std::shared_ptr<Fetch>> running;
    for (const std::shared_ptr<Fetch>& fetch : std::as_const(inFlight_)) {
        if (fetch->upstream != nullptr &&
            std::find(running.begin(), running.end(), fetch) == running.end()) {
            running.push_back(fetch);
        }
    }
    for (const std::shared_ptr<Fetch>& fetch : running) {
        fetch->upstream->cancel();
        fetch->upstream = nullptr;
        --running_;
        for (const QByteArray& key : fetch->keys) {
            failedAtMs_.insert(key, now);
        }
        release(fetch);
    }
}

// A history may be megabytes of rows: it is read on a worker, and the pages waiting for it are
// answered once it is in.
void DescribedSource::readHistoryOnWorker(const std::shared_ptr<Fetch>& fetch,
                                          FetchOutcome outcome) {
    const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
    QThreadPool::globalInstance()->start([link = workers_.share(),
                                          description = settings_.description, fetch, today,
                                          outcome = std::move(outcome)] {
        HistoryReading reading = ReadHistoryAnswer(*description, outcome, today, &link->abandoned);
        link->post([link, fetch, reading = std::move(reading)]() mutable {
            static_cast<DescribedSource*>(link->owner)->finishHistory(fetch, std::move(reading));
        });
    });
}

void DescribedSource::finishHistory(const std::shared_ptr<Fetch>& fetch, HistoryReading reading) {
    reading.cause = WithoutKey(reading.cause, settings_.key);
    CountResult(counters_, reading.result, reading.cause, clock_.now(), to_string(reading.refusal));
    const FetchResult result = reading.result;  // the reading itself may move into the cache
    if (result == FetchResult::Ok) {
        histories_.insert(fetch->names.front(),
                          {std::move(reading), clock_.now().toTimeZone(NewYorkZone()).date(),
                           nowMs(), ++useCount_});
        TrimLeastRecent(histories_, kMaxCachedHistories);
        failedAtMs_.remove(fetch->keys.front());
        historyFailures_.remove(fetch->names.front());
        succeeded();
    } else {
        fail(*fetch, reading);
    }
    release(fetch);
    if (result == FetchResult::Unreachable) {
        stopAskingUnreachable();
    }
}

void DescribedSource::store(const QByteArray& name, const QuoteFigures& figures) {
    NoteSourceChange();
    const qint64 now = nowMs();
    quotes_.insert(name, {figures, now, now, ++useCount_});
    failedAtMs_.remove(name);
    if (figures.state == QuoteState::Trades && figures.tradeTime.isValid()) {
        const QDate day = figures.tradeTime.toTimeZone(NewYorkZone()).date();
        if (!latestSession_.isValid() || day > latestSession_) {
            latestSession_ = day;
        }
    }
    TrimLeastRecent(quotes_, settings_.maxCachedSymbols);
}

void DescribedSource::succeeded() {
    if (troubleSince_.isValid() || pausedUntilMs_ >= 0) {
        NoteSourceChange();
    }
    troubleSince_ = QDateTime();
    trouble_ = AnswerReading{};
    pausedUntilMs_ = -1;
}

void DescribedSource::fail(const Fetch& fetch, const AnswerReading& reading) {
    NoteSourceChange();
    const qint64 now = nowMs();
    lastFailedMs_ = now;
    for (const QByteArray& key : fetch.keys) {
        failedAtMs_.insert(key, now);
    }
    qint64 rest = static_cast<qint64>(settings_.backoffSeconds) * 1000;
    // A request sent before the last refusal came back was refused alike: the same refusal.
    const bool sameRefusal = lastRefusalMs_ >= 0 && fetch.sentMs <= lastRefusalMs_ && paused();
    if (reading.result == FetchResult::Refused && sameRefusal) {
        rest = pausedUntilMs_ - now;
    } else if (reading.result == FetchResult::Refused) {
        // A refusal answers every symbol alike: asking for the others now would only prolong
        // it. It rests longer each time the source refuses again, even between answers.
        if (lastRefusalMs_ < 0 || now - lastRefusalMs_ >= kRefusalMemoryMs) {
            refusalsInARow_ = 0;
        }
        lastRefusalMs_ = now;
        for (int i = 0; i < refusalsInARow_ && rest < kChainLongestRestMs; ++i) {
            rest *= 2;
        }
        // A source that says how long to wait is not asked sooner.
        rest = std::min(std::max(rest, reading.retryAfterMs), kChainLongestRestMs);
        ++refusalsInARow_;
        pausedUntilMs_ = now + rest;
    }
    if (!troubleSince_.isValid()) {
        troubleSince_ = clock_.now();
    }
    trouble_ = reading;
    const QByteArray names = (fetch.history ? QByteArray("the history of ") : QByteArray()) +
                             NamesForLog(QList<QByteArray>(fetch.names.begin(), fetch.names.end()));
    if (fetch.history) {
        // The chart page says it while the history is not asked again, whatever answers since.
        historyFailures_.insert(fetch.names.front(),
                                reading.result == FetchResult::Refused
                                    ? UserText(reading.refusal, refusalContext())
                                    : host() + " failed for " + names + ": " + reading.cause);
    }
    LogNote("upstream " + host() + " failed for " + names + ": " + reading.cause +
                (reading.result == FetchResult::Refused
                     ? "; refused (" + QByteArray(to_string(reading.refusal)) +
                           "), the source rests " + QByteArray::number(rest / 1000) + " s"
                     : "; cached quotes are kept, next try in " +
                           QByteArray::number(settings_.backoffSeconds) + " s"),
            "upstream failure");
}

void DescribedSource::release(const std::shared_ptr<Fetch>& fetch) {
    for (const QByteArray& key : fetch->keys) {
        if (inFlight_.value(key) == fetch) {
            inFlight_.remove(key);
        }
    }
    const std::vector<std::function<void()>> waiters = std::move(fetch->waiters);
    fetch->waiters.clear();
    for (const auto& waiter : waiters) {
        waiter();
    }
}

void DescribedSource::answerAfter(const std::vector<std::shared_ptr<Fetch>>& waits,
                                  std::function<void()> answer) {
    std::vector<std::shared_ptr<Fetch>> pending;
    for (const std::shared_ptr<Fetch>& fetch : waits) {
        // Fetches that ended at once (the budget, a refusal) have no answer to wait for.
        if (std::any_of(fetch->keys.begin(), fetch->keys.end(),
                        [&](const QByteArray& key) { return inFlight_.value(key) == fetch; })) {
            pending.push_back(fetch);
        }
    }
    if (pending.empty()) {
        answer();
        return;
    }
    const std::shared_ptr<PageWait> wait =
        PageWait::start(this, static_cast<int>(pending.size()), settings_.timeoutMs + kPageGraceMs,
                        std::move(answer));
    for (const std::shared_ptr<Fetch>& fetch : pending) {
        fetch->waiters.push_back(PageWait::waiter(wait));
    }
}

QuoteBatch DescribedSource::batchFromCache(const std::vector<QByteArray>& symbols,
                                           const std::vector<QByteArray>& mapped,
                                           const std::vector<std::shared_ptr<Fetch>>& waits) const {
    QuoteBatch batch;
    batch.asOf = clock_.now();
    batch.sessionDate = latestSession_;
    batch.source = pageSource();
    batch.quotes.reserve(symbols.size());
    bool budgetShort = false;
    const qint64 now = nowMs();
    const qint64 refreshMs = static_cast<qint64>(settings_.refreshSeconds) * 1000;
    qint64 earliestDueMs = std::numeric_limits<qint64>::max();
    for (size_t i = 0; i < symbols.size(); ++i) {
        const auto it = mapped[i].isEmpty() ? quotes_.constEnd() : quotes_.constFind(mapped[i]);
        QuoteFigures figures = it != quotes_.constEnd() ? it->figures : QuoteFigures{};
        if (it == quotes_.constEnd()) {
            figures.state = QuoteState::NotKnown;
        }
        if (!mapped[i].isEmpty()) {
            earliestDueMs =
                it == quotes_.constEnd() ? now : std::min(earliestDueMs, it->fetchedMs + refreshMs);
            if (it != quotes_.constEnd()) {
                if (!batch.source.trouble.isEmpty() &&
                    now - it->fetchedMs >= static_cast<qint64>(settings_.refreshSeconds) * 1000 &&
                    figures.state != QuoteState::NotKnown) {
                    ++batch.source.cached;
                }
            } else {
                // Not answered (yet), not asked for the budget, or the source failed: the
                // symbol may well exist.
                figures.state = QuoteState::Unavailable;
                budgetShort = budgetShort || std::any_of(waits.begin(), waits.end(),
                                                         [](const std::shared_ptr<Fetch>& fetch) {
                                                             return fetch->budgetSpent;
                                                         });
            }
        }
        figures.symbol = symbols[i];
        if (figures.name.isEmpty()) {
            figures.name = symbols[i];
        }
        batch.quotes.push_back(std::move(figures));
    }
    // Answered from the cache alone, every quote fresh: the page stays as it is until the first
    // of them is due to be asked again (or a change is noted), within its minute.
    if (waits.empty() && !budgetShort && earliestDueMs > now) {
        batch.steadyUntilMs =
            SteadyNowMs() + std::min(earliestDueMs - now, clock_.msLeftInMinute());
    }
    if (budgetShort) {
        qint64 roomMs = 0;
        for (const std::shared_ptr<Fetch>& fetch : waits) {
            roomMs = std::max(roomMs, fetch->budgetSpent ? fetch->budgetRoomMs : 0);
        }
        const QDateTime room = clock_.now().addMSecs(std::max<qint64>(roomMs - nowMs(), 0));
        const QByteArray note = "request budget spent, next at " + SecondsClockOf(room) + " ET";
        batch.source.budgetOnly = batch.source.trouble.isEmpty();
        batch.source.trouble.append(batch.source.trouble.isEmpty() ? "" : "; ").append(note);
    }
    return batch;
}

ChartResult DescribedSource::chartFromCache(const QByteArray& symbol,
                                            const QByteArray& name) const {
    ChartResult result;
    result.series.symbol = symbol;
    result.series.name = symbol;
    result.series.source = pageSource();
    const QByteArray& title = settings_.description->title;
    const auto it = histories_.constFind(name);
    if (it == histories_.constEnd()) {
        result.unavailable = true;
        result.why = !result.series.source.trouble.isEmpty() ? result.series.source.trouble
                     : historyFailures_.contains(name)       ? historyFailures_.value(name)
                                                       : title + " gave no daily history in time";
        return result;
    }
    result.series.bars = it->history.bars;
    result.series.known = it->history.known && !result.series.bars.empty();
    if (!result.series.known) {
        result.why = title + " has no daily history of " + symbol;
    }
    // The chart marks the previous close of the quote, as the quote pages show it.
    if (const auto quote = quotes_.constFind(name);
        quote != quotes_.constEnd() && quote->figures.state == QuoteState::Trades) {
        result.series.previousCloseCents = quote->figures.previousCloseCents;
        if (quote->figures.name != quote->figures.symbol && !quote->figures.name.isEmpty()) {
            result.series.name = quote->figures.name;
        }
    }
    return result;
}

void DescribedSource::chart(const QByteArray& symbol, ChartDone done) {
    chartFor({}, symbol, std::move(done));
}

void DescribedSource::chartFor(const QByteArray& client, const QByteArray& symbol, ChartDone done) {
    budget_.noteAsked(client, nowMs());
    const std::optional<SourceSymbol> mapped = SourceSymbolOf(*settings_.description, symbol);
    if (!settings_.description->history.given || !mapped) {
        // No history from this source, or no name for the symbol: a chain asks the next one.
        ChartResult result;
        result.series.symbol = symbol;
        result.series.name = symbol;
        result.series.source = pageSource();
        result.unavailable = !settings_.description->history.given;
        result.why = settings_.description->title +
                     (result.unavailable ? " gives no daily history" : " does not know " + symbol);
        done(std::move(result));
        return;
    }
    const QByteArray& name = mapped->name;
    const QByteArray key = HistoryKey(name);
    const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
    auto answer = [this, symbol, name, done = std::move(done)] {
        done(chartFromCache(symbol, name));
    };
    std::vector<std::shared_ptr<Fetch>> waits;
    if (const std::shared_ptr<Fetch> fetch = inFlight_.value(key)) {
        waits.push_back(fetch);
    } else {
        const auto cached = histories_.find(name);
        if (cached != histories_.end()) {
            cached->askedMs = nowMs();
            cached->used = ++useCount_;
        }
        if ((cached == histories_.end() || cached->day != today) && !backingOff(key) && !paused()) {
            waits.push_back(queueHistory(*mapped, client));
        }
    }
    // The quote gives the previous close; one cached at any age will do.
    if (const std::shared_ptr<Fetch> fetch = inFlight_.value(name)) {
        waits.push_back(fetch);
    } else if (!quotes_.contains(name) && !backingOff(name) && !paused()) {
        queueQuotes({*mapped}, waits, client);
    }
    startQueued();
    answerAfter(waits, std::move(answer));
}

void DescribedSource::check(const QByteArray& symbol, CheckDone done) {
    const std::optional<SourceSymbol> mapped = SourceSymbolOf(*settings_.description, symbol);
    if (!mapped) {
        done({name_, CheckResult::NotKnown, -1, "has no name for " + symbol});
        return;
    }
    auto fetch = std::make_shared<Fetch>();
    fetch->names.push_back(mapped->name);
    fetch->vars = mapped->vars;
    fetch->checked = [this, symbol, done = std::move(done)](const QuotesReading& reading) {
        SourceCheck check;
        check.name = name_;
        switch (reading.result) {
            case FetchResult::Ok: {
                QuoteFigures figures = reading.figures.front();
                figures.symbol = symbol;
                if (figures.state == QuoteState::NotKnown) {
                    check.result = CheckResult::NotKnown;
                    check.detail = "does not know " + symbol;
                } else if (figures.state == QuoteState::Unavailable) {
                    check.detail = "answered without a price for " + symbol;
                } else {
                    check.result = CheckResult::Answered;
                    check.detail = AnsweredDetail(figures);
                }
                break;
            }
            case FetchResult::NotKnown:
                check.result = CheckResult::NotKnown;
                check.detail = "does not know " + symbol;
                break;
            case FetchResult::Refused:
                check.result = CheckResult::Refused;
                check.detail = UserText(reading.refusal, refusalContext());
                break;
            case FetchResult::Unreachable:
                check.result = CheckResult::Unreachable;
                check.detail = host() + " unreachable: " + reading.cause;
                break;
            default:
                check.detail = host() + ": " + reading.cause;
                break;
        }
        done(std::move(check));
    };
    checks_.push_back(fetch);
    send(fetch);
}

void DescribedSource::sweep() {
    NoteSourceChange();  // quotes nobody asked for may go
    const qint64 now = nowMs();
    DropUnasked(quotes_, now - kUnaskedDropMs);
    DropUnasked(histories_, now - kUnaskedDropMs);
    const qint64 pause = static_cast<qint64>(settings_.backoffSeconds) * 1000;
    for (auto it = failedAtMs_.begin(); it != failedAtMs_.end();) {
        if (now - *it >= pause && it.key().startsWith(kHistoryKeyPrefix)) {
            historyFailures_.remove(it.key().sliced(QByteArrayView(kHistoryKeyPrefix).size()));
        }
        it = now - *it >= pause ? failedAtMs_.erase(it) : std::next(it);
    }
}

}  // namespace quotesite
