#include "quotesite/StooqSource.h"

#include "quotesite/Figures.h"
#include "quotesite/RequestLog.h"
#include "quotesite/StooqSymbols.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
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
    QNetworkReply* reply = network_.get(request);
    fetch->reply = reply;
    ++upstreamRequests_;
    connect(reply, &QNetworkReply::readyRead, this, [fetch] {
        if (fetch->reply == nullptr || fetch->finished) {
            return;
        }
        fetch->body.append(fetch->reply->readAll());
        if (fetch->body.size() > fetch->maxBytes) {
            fetch->tooLarge = true;
            fetch->reply->abort();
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
    for (const QByteArray& key : std::as_const(fetch->keys)) {
        if (inFlight_.value(key) == fetch) {
            inFlight_.remove(key);
        }
    }
    QNetworkReply* reply = fetch->reply;
    if (reply != nullptr && !fetch->tooLarge && !fetch->timedOut) {
        fetch->body.append(reply->readAll());
    }
    QByteArray cause;
    if (fetch->timedOut || (reply != nullptr && reply->error() == QNetworkReply::TimeoutError)) {
        cause =
            "no complete answer within " + QByteArray::number(settings_.timeoutMs / 1000) + " s";
    } else if (fetch->tooLarge) {
        cause = "an answer larger than " + QByteArray::number(fetch->maxBytes) + " bytes";
    } else if (reply != nullptr && reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status > 0) {
            cause = "HTTP " + QByteArray::number(status) + " " +
                    reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        } else {
            cause = "network error: " + reply->errorString().toLatin1();
        }
    } else if (fetch->history) {
        StooqHistory parsed = ParseStooqHistory(fetch->body);
        if (parsed.kind != UpstreamBody::Csv) {
            cause = QByteArray("it answered ") + DescribeBody(parsed.kind);
        } else {
            histories_.insert(fetch->symbols.front(),
                              {std::move(parsed), clock_.now().toTimeZone(NewYorkZone()).date()});
            failedAtMs_.remove(fetch->keys.front());
            troubleSince_ = QDateTime();
        }
    } else {
        const StooqQuotes parsed = ParseStooqQuotes(fetch->body);
        if (parsed.kind != UpstreamBody::Csv) {
            cause = QByteArray("it answered ") + DescribeBody(parsed.kind);
        } else {
            storeQuotes(*fetch, parsed);
        }
    }
    if (!cause.isEmpty()) {
        fail(*fetch, cause.trimmed());
    }
    if (reply != nullptr) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    const std::vector<std::function<void()>> waiters = std::move(fetch->waiters);
    fetch->waiters.clear();
    for (const auto& waiter : waiters) {
        waiter();
    }
}

void StooqSource::storeQuotes(const Fetch& fetch, const StooqQuotes& parsed) {
    const qint64 now = nowMs();
    const bool named = std::any_of(parsed.rows.begin(), parsed.rows.end(),
                                   [](const StooqRow& row) { return !row.symbol.isEmpty(); });
    for (qsizetype i = 0; i < fetch.symbols.size(); ++i) {
        const QByteArray& symbol = fetch.symbols[i];
        CachedQuote entry;
        entry.fetchedMs = now;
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
    troubleSince_ = QDateTime();
    if (parsed.badRows > 0) {
        LogNote("upstream " + settings_.upstream.host().toLatin1() + ": skipped " +
                QByteArray::number(parsed.badRows) + " unreadable row(s) for " +
                NamesForLog(fetch.symbols));
    }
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
            NamesForLog(fetch.symbols) + ": " + cause + "; cached quotes are kept, next try in " +
            QByteArray::number(settings_.backoffSeconds) + " s");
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
            figures.previousCloseCents = row.previousCloseCents.value_or(row.closeCents);
            figures.volume = row.volume.value_or(0);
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
    std::shared_ptr<Fetch> fetch = inFlight_.value(key);
    if (fetch == nullptr) {
        const auto cached = histories_.constFind(stooq);
        if ((cached != histories_.constEnd() && cached->day == today) || backingOff(key)) {
            answer();
            return;
        }
        fetch = startFetch(historyUrl(stooq), {stooq}, true);
    }
    auto wait = std::make_shared<PageWait>();
    wait->outstanding = 1;
    wait->finish = std::move(answer);
    fetch->waiters.push_back([wait] {
        if (!wait->finished) {
            wait->finished = true;
            wait->finish();
        }
    });
    answerByDeadline(wait);
}

}  // namespace quotesite
