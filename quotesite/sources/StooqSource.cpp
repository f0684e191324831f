#include "quotesite/sources/StooqSource.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/http/RequestLog.h"
#include "quotesite/pages/Figures.h"
#include "quotesite/sources/StooqSymbols.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace quotesite {

namespace {

constexpr int kMaxSymbolsPerUpstreamRequest = 20;
constexpr qint64 kMaxQuotesBodyBytes = 1 << 20;
constexpr qint64 kMaxHistoryBodyBytes = 8 << 20;
constexpr int kPageGraceMs = 500;  // a page waits at most the upstream time limit and this
constexpr int kMaxSymbolsNamedInLog = 5;
constexpr char kHistoryKeyPrefix[] = "h:";
constexpr char kUserAgent[] = "Ticklane-quotesite/1.0";
constexpr char kSourceName[] = "Stooq";

constexpr char kFootNote[] =
    "Quotes come from Stooq (stooq.com) through this site, as Stooq publishes them: they may be "
    "delayed, and are not investment advice. Times are New York time (ET); a quote from an "
    "earlier session shows its date (month/day) instead. Bid, ask and after-hours figures are "
    "not given by this source.";

QByteArray NamesForLog(const QList<QByteArray>& symbols) {
    QByteArray names;
    for (qsizetype i = 0; i < symbols.size() && i < kMaxSymbolsNamedInLog; ++i) {
        names.append(i > 0 ? " " : "").append(symbols[i]);
    }
    if (symbols.size() > kMaxSymbolsNamedInLog) {
        names.append(" ...");
    }
    return names;
}

QByteArray WithoutTrailingSlash(QByteArray text) {
    while (text.endsWith('/')) {
        text.chop(1);
    }
    return text;
}

}  // namespace

struct StooqSource::Fetch {
    QList<QByteArray> symbols;  // Stooq's names
    QList<QByteArray> keys;     // in inFlight_ and failedAtMs_
    bool history = false;
    QPointer<QNetworkReply> reply;
    QByteArray body;
    qint64 maxBytes = 0;
    bool timedOut = false;
    bool tooLarge = false;
    bool finished = false;
    std::vector<std::function<void()>> waiters;
};

struct StooqSource::PageWait {
    int outstanding = 0;
    bool finished = false;
    std::function<void()> finish;
};

namespace {

// Takes what has arrived, never more than one byte past the cap; past it, the reply is ended.
void ReadCapped(StooqSource::Fetch& fetch) {
    if (fetch.reply == nullptr || fetch.tooLarge) {
        return;
    }
    const qint64 room = fetch.maxBytes + 1 - fetch.body.size();
    fetch.body.append(fetch.reply->read(std::max<qint64>(room, 0)));
    if (fetch.body.size() > fetch.maxBytes) {
        fetch.tooLarge = true;
        fetch.body.clear();
        fetch.reply->abort();
    }
}

}  // namespace

// Whatever upstream does, the page goes out in time with what the cache holds.
void StooqSource::answerByDeadline(const std::shared_ptr<PageWait>& wait) {
    const std::weak_ptr<PageWait> weak = wait;
    QTimer::singleShot(settings_.timeoutMs + kPageGraceMs, this, [weak] {
        if (const std::shared_ptr<PageWait> pending = weak.lock(); pending && !pending->finished) {
            pending->finished = true;
            pending->finish();
        }
    });
}

StooqSource::StooqSource(StooqSettings settings, SiteClock clock, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), clock_(std::move(clock)) {
    monotonic_.start();
    sweeper_.setInterval(kCacheSweepMs);
    connect(&sweeper_, &QTimer::timeout, this, &StooqSource::sweep);
    sweeper_.start();
}

bool StooqSource::spendBudget() {
    const qint64 now = nowMs();
    while (!recentStartsMs_.empty() && now - recentStartsMs_.front() >= kBudgetWindowMs) {
        recentStartsMs_.pop_front();
    }
    if (static_cast<int>(recentStartsMs_.size()) < settings_.requestsPerMinute) {
        recentStartsMs_.push_back(now);
        return true;
    }
    if (budgetNotedMs_ < 0 || now - budgetNotedMs_ >= kBudgetWindowMs) {
        budgetNotedMs_ = now;
        LogNote("upstream " + settings_.upstream.host().toLatin1() + ": the budget of " +
                QByteArray::number(settings_.requestsPerMinute) +
                " requests a minute is spent; pages are answered from the cache meanwhile");
    }
    return false;
}

namespace {

// Keeps at most `limit` entries: the least recently asked for go, a tenth more at a time so that
// a full cache does not sort on every insert. Use counts are unique, so exactly the oldest go.
template <typename Cache>
void TrimLeastRecent(Cache& cache, qsizetype limit) {
    if (cache.size() <= limit) {
        return;
    }
    std::vector<quint64> used;
    used.reserve(static_cast<size_t>(cache.size()));
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        used.push_back(it->used);
    }
    const qsizetype keep = std::max<qsizetype>(limit - limit / 10, 1);
    const auto cut = used.end() - keep;
    std::nth_element(used.begin(), cut, used.end());
    const quint64 oldestKept = *cut;
    for (auto it = cache.begin(); it != cache.end();) {
        it = it->used < oldestKept ? cache.erase(it) : std::next(it);
    }
}

template <typename Cache>
void DropUnasked(Cache& cache, qint64 before) {
    for (auto it = cache.begin(); it != cache.end();) {
        it = it->askedMs < before ? cache.erase(it) : std::next(it);
    }
}

}  // namespace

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
    // Pending pages are dropped with their connections; no callback runs after this.
    for (const std::shared_ptr<Fetch>& fetch : std::as_const(inFlight_)) {
        if (fetch->reply != nullptr) {
            fetch->reply->disconnect(this);
            fetch->reply->abort();
        }
    }
}

QByteArray StooqSource::describe() const {
    return "stooq (upstream " + settings_.upstream.toString().toLatin1() + ")";
}

const char* StooqSource::footNote() const {
    return kFootNote;
}

bool StooqSource::fresh(const QByteArray& stooqSymbol) const {
    const auto it = quotes_.constFind(stooqSymbol);
    return it != quotes_.constEnd() &&
           nowMs() - it->fetchedMs < static_cast<qint64>(settings_.refreshSeconds) * 1000;
}

bool StooqSource::backingOff(const QByteArray& key) const {
    const auto it = failedAtMs_.constFind(key);
    return it != failedAtMs_.constEnd() &&
           nowMs() - *it < static_cast<qint64>(settings_.backoffSeconds) * 1000;
}

// "stooq.com unreachable since 4:02pm ET: network error: ..." while upstream fails.
PageSource StooqSource::pageSource() const {
    PageSource source;
    source.kind = "live";
    source.name = kSourceName;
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
                             "/q/l/?s=" + joined + "&f=sd2t2ohlcpv&h&e=csv");
}

QUrl StooqSource::historyUrl(const QByteArray& symbol) const {
    return QUrl::fromEncoded(WithoutTrailingSlash(settings_.upstream.toEncoded()) +
                             "/q/d/l/?s=" + symbol.toPercentEncoding("-.", "") + "&i=d");
}

std::shared_ptr<StooqSource::Fetch> StooqSource::startFetch(const QUrl& url,
                                                            const QList<QByteArray>& symbols,
                                                            bool history) {
    auto fetch = std::make_shared<Fetch>();
    fetch->symbols = symbols;
    fetch->history = history;
    fetch->maxBytes = history ? kMaxHistoryBodyBytes : kMaxQuotesBodyBytes;
    for (const QByteArray& symbol : symbols) {
        fetch->keys.append(history ? kHistoryKeyPrefix + symbol : symbol);
    }
    for (const QByteArray& key : std::as_const(fetch->keys)) {
        inFlight_.insert(key, fetch);
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    request.setTransferTimeout(settings_.timeoutMs);
    // A redirect could hand the pages another server's answer: none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    fetch->reply = reply;
    ++upstreamRequests_;
    // The network thread holds at most this much unread, so a fast, endless body waits for us
    // instead of piling up in memory.
    reply->setReadBufferSize(kUpstreamReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [fetch] {
        if (fetch->reply == nullptr || fetch->finished) {
            return;
        }
        bool known = false;
        const qint64 announced =
            fetch->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > fetch->maxBytes) {
            fetch->tooLarge = true;
            fetch->reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [fetch] {
        if (!fetch->finished) {
            ReadCapped(*fetch);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, fetch] { finishFetch(fetch); });
    // The whole answer, not only each wait for bytes, is bounded: a body that never ends too.
    const std::weak_ptr<Fetch> weak = fetch;
    QTimer::singleShot(settings_.timeoutMs, this, [weak] {
        if (const std::shared_ptr<Fetch> pending = weak.lock();
            pending && !pending->finished && pending->reply != nullptr) {
            pending->timedOut = true;
            pending->reply->abort();
        }
    });
    return fetch;
}

void StooqSource::finishFetch(const std::shared_ptr<Fetch>& fetch) {
    if (fetch->finished) {
        return;
    }
    fetch->finished = true;
    QNetworkReply* reply = fetch->reply;
    if (reply != nullptr && !fetch->tooLarge && !fetch->timedOut) {
        ReadCapped(*fetch);
    }
    QByteArray cause;
    if (fetch->timedOut || (reply != nullptr && reply->error() == QNetworkReply::TimeoutError)) {
        cause =
            "no complete answer within " + QByteArray::number(settings_.timeoutMs / 1000) + " s";
    } else if (fetch->tooLarge) {
        cause = "an answer larger than " + QByteArray::number(fetch->maxBytes) + " bytes";
    } else if (const int status =
                   reply != nullptr
                       ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                       : 0;
               status >= 300 && status < 400) {
        const QUrl target = reply->url().resolved(
            reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        cause = "HTTP " + QByteArray::number(status) + ", a redirect to " +
                target.toEncoded().left(kMaxLoggedUrlChars) + " (not followed)";
    } else if (reply != nullptr && reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A successful status with an error is a fault in the body (a compression bomb, a cut
        // transfer): the error says what, the status would not.
        if (status >= 400) {
            cause = "HTTP " + QByteArray::number(status) + " " +
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        } else {
            cause = "network error: " + reply->errorString().toLatin1();
        }
    } else if (fetch->history) {
        // A history may be megabytes of rows: it is read on a worker, and the pages waiting for
        // it are answered once it is in.
        if (reply != nullptr) {
            reply->disconnect(this);
            reply->deleteLater();
        }
        const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
        QThreadPool::globalInstance()->start(
            [link = workers_.share(), fetch, today, body = std::move(fetch->body)] {
                StooqHistory parsed = ParseStooqHistory(body, today, &link->abandoned);
                link->post([link, fetch, parsed = std::move(parsed)]() mutable {
                    static_cast<StooqSource*>(link->owner)->finishHistory(fetch, std::move(parsed));
                });
            });
        return;
    } else {
        const StooqQuotes parsed = ParseStooqQuotes(fetch->body);
        if (parsed.kind != UpstreamBody::Csv) {
            cause = QByteArray("it answered ") + DescribeBody(parsed.kind);
        } else if (!storeQuotes(*fetch, parsed)) {
            // A header without the asked rows says nothing about them: the cache stays.
            cause = "its answer listed none of the asked symbols";
        }
    }
    if (reply != nullptr) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    release(fetch, cause);
}

void StooqSource::finishHistory(const std::shared_ptr<Fetch>& fetch, StooqHistory parsed) {
    QByteArray cause;
    if (parsed.kind != UpstreamBody::Csv) {
        cause = QByteArray("it answered ") + DescribeBody(parsed.kind);
    } else {
        histories_.insert(fetch->symbols.front(),
                          {std::move(parsed), clock_.now().toTimeZone(NewYorkZone()).date(),
                           nowMs(), ++useCount_});
        TrimLeastRecent(histories_, kMaxCachedHistories);
        failedAtMs_.remove(fetch->keys.front());
        troubleSince_ = QDateTime();
    }
    release(fetch, cause);
}

void StooqSource::release(const std::shared_ptr<Fetch>& fetch, const QByteArray& cause) {
    for (const QByteArray& key : std::as_const(fetch->keys)) {
        if (inFlight_.value(key) == fetch) {
            inFlight_.remove(key);
        }
    }
    if (!cause.isEmpty()) {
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

void StooqSource::quotes(QuotePageKind /*kind*/, const std::vector<QByteArray>& symbols,
                         QuotesDone done) {
    std::vector<QByteArray> mapped;
    mapped.reserve(symbols.size());
    QList<QByteArray> toFetch;
    std::vector<std::shared_ptr<Fetch>> waits;
    QSet<QByteArray> seen;
    for (const QByteArray& symbol : symbols) {
        mapped.push_back(StooqSymbol(symbol));
        const QByteArray& stooq = mapped.back();
        if (stooq.isEmpty() || seen.contains(stooq)) {
            continue;
        }
        seen.insert(stooq);
        if (const auto cached = quotes_.find(stooq); cached != quotes_.end()) {
            cached->askedMs = nowMs();
            cached->used = ++useCount_;
        }
        if (fresh(stooq)) {
            continue;
        }
        if (const auto running = inFlight_.value(stooq)) {
            if (std::find(waits.begin(), waits.end(), running) == waits.end()) {
                waits.push_back(running);
            }
        } else if (!backingOff(stooq)) {
            toFetch.append(stooq);
        }
    }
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
    if (waits.empty()) {
        answer();
        return;
    }
    auto wait = std::make_shared<PageWait>();
    wait->outstanding = static_cast<int>(waits.size());
    wait->finish = std::move(answer);
    for (const std::shared_ptr<Fetch>& fetch : waits) {
        fetch->waiters.push_back([wait] {
            if (--wait->outstanding == 0 && !wait->finished) {
                wait->finished = true;
                wait->finish();
            }
        });
    }
    answerByDeadline(wait);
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
    if (waits.empty()) {
        answer();
        return;
    }
    auto wait = std::make_shared<PageWait>();
    wait->outstanding = static_cast<int>(waits.size());
    wait->finish = std::move(answer);
    for (const std::shared_ptr<Fetch>& fetch : waits) {
        fetch->waiters.push_back([wait] {
            if (--wait->outstanding == 0 && !wait->finished) {
                wait->finished = true;
                wait->finish();
            }
        });
    }
    answerByDeadline(wait);
}

}  // namespace quotesite
