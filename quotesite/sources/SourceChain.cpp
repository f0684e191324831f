#include "quotesite/sources/SourceChain.h"

#include "quotesite/SiteLog.h"
#include "quotesite/sources/Deadlines.h"
#include "quotesite/sources/SourceChanges.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quotesite {

namespace {

constexpr char kChainFootNote[] =
    "Quotes come from public quote sources through this site, each row from one source as it "
    "publishes it: they may be delayed, and are not investment advice. Times are New York time "
    "(ET); a quote from an earlier session shows its date (month/day) instead. Figures a source "
    "does not give show N/A.";

bool Answered(QuoteState state) {
    return state == QuoteState::Trades || state == QuoteState::NoTradeToday ||
           state == QuoteState::Delisted;
}

// A page's kind and symbols, by which the same page asked again finds the one on its way.
QByteArray PageKey(QuotePageKind kind, const std::vector<QByteArray>& symbols) {
    QByteArray key(1, kind == QuotePageKind::Delayed ? 'v' : 'e');
    for (const QByteArray& symbol : symbols) {
        key.append(',').append(symbol);
    }
    return key;
}

void AppendName(std::vector<QByteArray>& names, const QByteArray& name) {
    if (!name.isEmpty() && std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

}  // namespace

struct SourceChain::PageAsk {
    QuotePageKind kind = QuotePageKind::Delayed;
    std::vector<QuoteFigures> figures;  // request order
    std::vector<bool> unavailable;      // some source failed for the symbol
    std::vector<size_t> pending;        // positions not yet answered
    size_t next = 0;                    // member to ask next
    int round = 0;                      // answers of an earlier round are late: ignored
    bool asking = false;                // a member has the pending symbols now
    bool finished = false;
    qint64 deadlineMs = 0;
    std::vector<QByteArray> used;  // page names of the sources that gave rows
    std::vector<size_t> failedOnPage;
    std::vector<QByteArray> budgetNotes;  // "stooq: request budget spent, next at ..."
    int cached = 0;
    QDate sessionDate;
    QuotesDone done;
    QByteArray client;               // whose page: its share of the sources' budgets pays
    QByteArray key;                  // kind and symbols: a page asked again meanwhile joins
    std::vector<QuotesDone> joined;  // those pages
    size_t probe = SIZE_MAX;         // the member back from its rest that this page tries
    // Until when the page stays as it is (QuoteBatch::steadyUntilMs), as far as its members say.
    qint64 steadyUntilMs = std::numeric_limits<qint64>::max();
    // In the site's table: the page's limit (which holds the ask until it comes) and the
    // member's slice.
    Deadlines::Handle limit;
    Deadlines::Handle slice;
};

struct SourceChain::ChartAsk {
    QByteArray symbol;
    QByteArray client;
    size_t next = 0;
    int round = 0;
    bool asking = false;
    bool finished = false;
    bool unavailable = false;
    qint64 deadlineMs = 0;
    std::vector<QByteArray> whyNot;  // each source's reason for having no chart
    ChartDone done;
    Deadlines::Handle limit;
    Deadlines::Handle slice;
};

SourceChain::SourceChain(std::vector<Member> members, ChainSettings settings, SiteClock clock,
                         QObject* parent)
    : QObject(parent),
      members_(std::move(members)),
      health_(members_.size()),
      settings_(std::move(settings)),
      clock_(std::move(clock)) {
    monotonic_.start();
}

// The members go before anything their callbacks would touch, and call none while they go.
SourceChain::~SourceChain() {
    members_.clear();
}

qint64 SourceChain::nowMs() const {
    return settings_.nowMs ? settings_.nowMs() : monotonic_.elapsed();
}

bool SourceChain::resting(size_t member) const {
    return member < health_.size() && nowMs() < health_[member].restUntilMs;
}

size_t SourceChain::nextAwake(size_t from) const {
    while (from < members_.size() && resting(from)) {
        ++from;
    }
    return from;
}

int SourceChain::sliceMs(size_t member, qint64 deadlineMs) const {
    qint64 later = 0;
    for (size_t i = member + 1; i < members_.size(); ++i) {
        later += resting(i) ? 0 : settings_.reserveMs;
    }
    const qint64 now = nowMs();
    const qint64 left = std::max<qint64>(deadlineMs - now, 0);
    return static_cast<int>(
        std::min(left, std::max(left - later, static_cast<qint64>(settings_.reserveMs))));
}

void SourceChain::failed(size_t member, const QByteArray& cause, bool probe) {
    Health& health = health_[member];
    if (resting(member) && !(probe && health.probing)) {
        // Another page it left behind when it failed: the same trouble, not a new one.
        return;
    }
    health.probing = false;
    NoteSourceChange();
    const int doublings = std::min(health.failures, 30);
    ++health.failures;
    qint64 rest = settings_.firstRestMs;
    for (int i = 0; i < doublings && rest < settings_.longestRestMs; ++i) {
        rest *= 2;
    }
    rest = std::min(rest, settings_.longestRestMs);
    health.restUntilMs = nowMs() + rest;
    health.cause = cause;
    LogNote("source " + members_[member].name + " failed: " + cause + "; it rests " +
                QByteArray::number(rest / 1000) + " s and the next source answers meanwhile",
            "source resting");
}

void SourceChain::succeeded(size_t member) {
    Health& health = health_[member];
    if (health.failures > 0) {
        NoteSourceChange();
        LogNote("source " + members_[member].name + " answers again");
    }
    health = Health{};
}

QByteArray SourceChain::describe() const {
    QByteArray text("chain of ");
    for (size_t i = 0; i < members_.size(); ++i) {
        text.append(i > 0 ? ", " : "").append(members_[i].source->describe());
    }
    return text;
}

const char* SourceChain::footNote() const {
    return kChainFootNote;
}

QByteArray SourceChain::trouble(const std::vector<size_t>& failedOnPage) const {
    QByteArray text;
    for (size_t i = 0; i < members_.size(); ++i) {
        const bool failedHere =
            std::find(failedOnPage.begin(), failedOnPage.end(), i) != failedOnPage.end();
        if (!failedHere && !resting(i)) {
            continue;
        }
        // Left behind for its slice of a page, a source may know better since (a stall once its
        // own time limit has passed): its own trouble names it then.
        QByteArray cause = health_[i].cause;
        if (resting(i)) {
            const QByteArray own =
                members_[i].source->quotesNow(QuotePageKind::Delayed, {}, true).source.trouble;
            cause = own.isEmpty() ? cause : own;
        }
        text.append(text.isEmpty() ? "" : "; ").append(members_[i].name);
        text.append(resting(i) ? " resting: " : " failed: ").append(cause);
    }
    return text;
}

void SourceChain::quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                         QuotesDone done) {
    quotesFor({}, kind, symbols, std::move(done));
}

void SourceChain::quotesFor(const QByteArray& client, QuotePageKind kind,
                            const std::vector<QByteArray>& symbols, QuotesDone done) {
    // The same page asked while one is on its way joins it: an office asks for the same
    // portfolios, and a flood for one page costs one ask. (With none on its way, as when the
    // sources answer from their caches, there is nothing to look up.)
    QByteArray key;
    if (!asking_.isEmpty()) {
        key = PageKey(kind, symbols);
        if (const auto same = asking_.find(key); same != asking_.end()) {
            // A page that tries a source back from its rest is not joined: it may wait in vain.
            if (const std::shared_ptr<PageAsk> joined = same->lock();
                joined != nullptr && !joined->finished &&
                !(joined->asking && joined->probe + 1 == joined->next)) {
                joined->joined.push_back(std::move(done));
                return;
            }
            asking_.erase(same);
        }
    }
    auto ask = std::make_shared<PageAsk>();
    ask->kind = kind;
    ask->client = client;
    ask->done = std::move(done);
    ask->deadlineMs = nowMs() + settings_.pageLimitMs;
    ask->unavailable.assign(symbols.size(), false);
    ask->figures.reserve(symbols.size());
    ask->pending.reserve(symbols.size());
    for (size_t i = 0; i < symbols.size(); ++i) {
        QuoteFigures figures;
        figures.symbol = symbols[i];
        figures.name = symbols[i];
        ask->figures.push_back(std::move(figures));
        ask->pending.push_back(i);
    }
    askNext(ask);
    if (ask->finished) {
        return;  // answered at once: no deadline, nothing to join
    }
    ask->key = key.isEmpty() ? PageKey(kind, symbols) : key;
    asking_.insert(ask->key, ask);
    // The page limit holds the page until it comes; a page done sooner cancels it.
    ask->limit = Deadlines::Site().after(ask->deadlineMs - nowMs(), this, [this, ask] {
        ask->limit = {};
        finish(ask);
    });
}

void SourceChain::takeFromRest(const std::shared_ptr<PageAsk>& ask, size_t member, bool freshOnly) {
    std::vector<QByteArray> symbols;
    for (const size_t position : ask->pending) {
        symbols.push_back(ask->figures[position].symbol);
    }
    const QuoteBatch batch = members_[member].source->quotesNow(ask->kind, symbols, freshOnly);
    // What a resting source gives (or does not) stands until its rest ends, when it is asked
    // again; the quotes it gives, until they are due.
    ask->steadyUntilMs =
        std::min(ask->steadyUntilMs,
                 SteadyNowMs() + std::max<qint64>(health_[member].restUntilMs - nowMs(), 0));
    std::vector<size_t> still;
    bool answered = false;
    for (size_t j = 0; j < ask->pending.size(); ++j) {
        const size_t position = ask->pending[j];
        if (j < batch.quotes.size() && Answered(batch.quotes[j].state)) {
            QuoteFigures figures = batch.quotes[j];
            figures.symbol = ask->figures[position].symbol;
            figures.source = batch.source.name;
            ask->figures[position] = std::move(figures);
            answered = true;
            continue;
        }
        // The source that rests may know it: it may well exist, and waits for nobody.
        if (members_[member].source->mayKnow(symbols[j])) {
            ask->unavailable[position] = true;
        }
        still.push_back(position);
    }
    ask->pending = std::move(still);
    if (answered) {
        ask->steadyUntilMs = std::min(ask->steadyUntilMs, batch.steadyUntilMs);
        AppendName(ask->used, batch.source.name);
        ask->cached += batch.source.cached;
        if (!ask->sessionDate.isValid() || batch.sessionDate > ask->sessionDate) {
            ask->sessionDate = batch.sessionDate;
        }
    }
}

void SourceChain::askNext(const std::shared_ptr<PageAsk>& ask) {
    if (ask->finished) {
        return;
    }
    // A source that rests is not asked: what it holds still serves, and the symbols it may know
    // are unavailable at once rather than waited for.
    size_t member = ask->next;
    for (; member < members_.size() && resting(member) && !ask->pending.empty(); ++member) {
        takeFromRest(ask, member, true);
    }
    member = nextAwake(member);
    if (ask->pending.empty() || member >= members_.size()) {
        finish(ask);
        return;
    }
    ask->next = member + 1;
    const int round = ++ask->round;
    ask->asking = true;
    std::vector<QByteArray> symbols;
    const int slice = sliceMs(member, ask->deadlineMs);
    // A source back from its rest is tried by this one page: the others go on as if it rested
    // until it answers or fails again.
    if (health_[member].failures > 0) {
        NoteSourceChange();
        health_[member].probing = true;
        health_[member].restUntilMs = nowMs() + slice;
        ask->probe = member;
    }
    for (const size_t position : ask->pending) {
        symbols.push_back(ask->figures[position].symbol);
    }
    const std::vector<size_t> positions = ask->pending;
    const std::weak_ptr<PageAsk> weak = ask;
    members_[member].source->quotesFor(
        ask->client, ask->kind, symbols, [this, weak, round, member, positions](QuoteBatch batch) {
            const std::shared_ptr<PageAsk> pending = weak.lock();
            if (pending && !pending->finished && pending->round == round && pending->asking) {
                take(pending, member, positions, std::move(batch));
            }
        });
    // Its slice only when it did not answer at once, as a cache does.
    if (ask->finished || ask->round != round || !ask->asking) {
        return;
    }
    Deadlines::Site().cancel(ask->slice);
    ask->slice = Deadlines::Site().after(slice, this, [this, weak, round, member, slice] {
        const std::shared_ptr<PageAsk> pending = weak.lock();
        if (pending && !pending->finished && pending->round == round && pending->asking) {
            pending->slice = {};
            pending->asking = false;
            pending->failedOnPage.push_back(member);
            // Those it may know may well exist; the others are for the next sources to say.
            for (const size_t position : pending->pending) {
                if (members_[member].source->mayKnow(pending->figures[position].symbol)) {
                    pending->unavailable[position] = true;
                }
            }
            failed(member, members_[member].source->silenceText(slice), pending->probe == member);
            askNext(pending);
        }
    });
}

void SourceChain::take(const std::shared_ptr<PageAsk>& ask, size_t member,
                       const std::vector<size_t>& positions, QuoteBatch batch) {
    ask->asking = false;
    ask->steadyUntilMs = std::min(ask->steadyUntilMs, batch.steadyUntilMs);
    Deadlines::Site().cancel(ask->slice);
    int answered = 0;
    int unavailable = 0;
    std::vector<size_t> still;
    for (size_t j = 0; j < positions.size(); ++j) {
        const size_t position = positions[j];
        if (j < batch.quotes.size() && Answered(batch.quotes[j].state)) {
            QuoteFigures figures = std::move(batch.quotes[j]);
            figures.symbol = ask->figures[position].symbol;
            figures.source = batch.source.name;
            ask->figures[position] = std::move(figures);
            ++answered;
            continue;
        }
        if (j < batch.quotes.size() && batch.quotes[j].state == QuoteState::Unavailable) {
            ask->unavailable[position] = true;
            ++unavailable;
        }
        still.push_back(position);
    }
    ask->pending = std::move(still);
    if (answered > 0) {
        AppendName(ask->used, batch.source.name);
        ask->cached += batch.source.cached;
        if (!ask->sessionDate.isValid() || batch.sessionDate > ask->sessionDate) {
            ask->sessionDate = batch.sessionDate;
        }
    }
    // A source in trouble fails even where its cache still served: its rows stay (counted as
    // cached), but it rests so that the next pages ask a source that answers. A spent budget is
    // no failure: the next source answers the rest, and this one stays awake.
    if (batch.source.budgetOnly) {
        ask->budgetNotes.push_back(members_[member].name + ": " + batch.source.trouble);
        if (ask->probe == member) {
            succeeded(member);  // back from its rest, it answered: only its budget is short
        }
    } else if (unavailable > 0 || !batch.source.trouble.isEmpty()) {
        ask->failedOnPage.push_back(member);
        failed(member,
               batch.source.trouble.isEmpty()
                   ? "could not answer for " + QByteArray::number(unavailable) + " symbol(s)"
                   : batch.source.trouble,
               ask->probe == member);
    } else if (answered > 0 || ask->probe == member) {
        succeeded(member);
    }
    askNext(ask);
}

void SourceChain::finish(const std::shared_ptr<PageAsk>& ask) {
    if (ask->finished) {
        return;
    }
    ask->finished = true;
    Deadlines::Site().cancel(ask->limit);
    Deadlines::Site().cancel(ask->slice);
    // The source still asked when the page's limit came has failed it too: left untold, it would
    // hold every later page for its whole limit.
    if (ask->asking && ask->next > 0) {
        ask->failedOnPage.push_back(ask->next - 1);
        failed(ask->next - 1,
               "no answer within the page limit of " + QByteArray::number(settings_.pageLimitMs) +
                   " ms",
               ask->probe == ask->next - 1);
    }
    // What no source answered now may still be held, older, by one that rests (or failed on
    // this page): those rows keep their old time, counted as cached.
    for (size_t member = 0; member < members_.size() && !ask->pending.empty(); ++member) {
        if (resting(member)) {
            takeFromRest(ask, member, false);
        }
    }
    QuoteBatch batch;
    batch.asOf = clock_.now();
    batch.sessionDate = ask->sessionDate;
    batch.source.kind = "live";
    for (const QByteArray& name : ask->used) {
        batch.source.name.append(batch.source.name.isEmpty() ? "" : ", ").append(name);
    }
    if (batch.source.name.isEmpty() && !members_.empty()) {
        // None gave a row: the page is named as the first source names its pages ("Stooq").
        batch.source.name = members_.front().source->quotesNow(ask->kind, {}, true).source.name;
    }
    if (batch.source.name.isEmpty()) {
        batch.source.name = members_.empty() ? QByteArray("none") : members_.front().name;
    }
    batch.source.trouble = trouble(ask->failedOnPage);
    batch.source.budgetOnly = batch.source.trouble.isEmpty() && !ask->budgetNotes.empty();
    for (const QByteArray& note : ask->budgetNotes) {
        batch.source.trouble.append(batch.source.trouble.isEmpty() ? "" : "; ").append(note);
    }
    batch.source.cached = ask->cached;
    // A symbol still asked for when the limit came, or one some source failed for, may well
    // exist: it is listed without figures rather than called unknown.
    std::vector<QByteArray> keyedOnly;
    const auto askedMayKnow = [this, &ask](size_t position) {
        return ask->asking && ask->next > 0 &&
               members_[ask->next - 1].source->mayKnow(ask->figures[position].symbol);
    };
    for (const size_t position : ask->pending) {
        if (askedMayKnow(position) || ask->unavailable[position]) {
            ask->figures[position].state = QuoteState::Unavailable;
        } else if (settings_.keyedOnly) {
            // Known to a source that waits for its key: listed, and the page says which.
            const QByteArray& symbol = ask->figures[position].symbol;
            const QByteArray source = settings_.keyedOnly(symbol);
            if (!source.isEmpty()) {
                ask->figures[position].state = QuoteState::Unavailable;
                AppendName(keyedOnly, symbol + " only from " + source + ", which needs its key");
            }
        }
    }
    for (const QByteArray& note : keyedOnly) {
        batch.source.trouble.append(batch.source.trouble.isEmpty() ? "" : "; ").append(note);
    }
    batch.quotes = std::move(ask->figures);
    // The page names every resting source: it changes when the first of their rests ends.
    for (size_t member = 0; member < members_.size(); ++member) {
        if (resting(member)) {
            ask->steadyUntilMs = std::min(ask->steadyUntilMs,
                                          SteadyNowMs() + (health_[member].restUntilMs - nowMs()));
        }
    }
    // A page with a failure, a source tried again or a budget short is asked anew next time.
    const bool steady = ask->failedOnPage.empty() && ask->probe == SIZE_MAX &&
                        ask->budgetNotes.empty() &&
                        ask->steadyUntilMs != std::numeric_limits<qint64>::max();
    batch.steadyUntilMs = steady ? ask->steadyUntilMs : 0;
    if (const auto same = asking_.find(ask->key);
        !ask->key.isEmpty() && same != asking_.end() && same->lock() == ask) {
        asking_.erase(same);
    }
    const QuotesDone done = std::move(ask->done);
    const std::vector<QuotesDone> joined = std::move(ask->joined);
    for (const QuotesDone& also : joined) {
        also(batch);
    }
    done(std::move(batch));
}

void SourceChain::chart(const QByteArray& symbol, ChartDone done) {
    chartFor({}, symbol, std::move(done));
}

void SourceChain::chartFor(const QByteArray& client, const QByteArray& symbol, ChartDone done) {
    auto ask = std::make_shared<ChartAsk>();
    ask->client = client;
    ask->symbol = symbol;
    ask->done = std::move(done);
    ask->deadlineMs = nowMs() + settings_.pageLimitMs;
    ask->limit = Deadlines::Site().after(settings_.pageLimitMs, this, [this, ask] {
        ask->limit = {};
        finish(ask);
    });
    askNext(ask);
}

void SourceChain::askNext(const std::shared_ptr<ChartAsk>& ask) {
    if (ask->finished) {
        return;
    }
    // A resting source's chart comes from what it holds, or the chart is unavailable from it.
    size_t member = ask->next;
    for (; member < members_.size() && resting(member); ++member) {
        ChartResult held = members_[member].source->chartNow(ask->symbol);
        if (held.series.known && !held.series.bars.empty()) {
            ask->next = member + 1;
            take(ask, member, std::move(held));
            return;
        }
        ask->unavailable =
            ask->unavailable || members_[member].source->mayKnow(ask->symbol) || held.unavailable;
        ask->whyNot.push_back(members_[member].name + ": resting, and holds no history of it");
    }
    member = nextAwake(member);
    if (member >= members_.size()) {
        finish(ask);
        return;
    }
    ask->next = member + 1;
    const int round = ++ask->round;
    ask->asking = true;
    const std::weak_ptr<ChartAsk> weak = ask;
    // A chart that does not come in time is left to the next source; it says nothing of the
    // quotes, so it does not make the source rest.
    Deadlines::Site().cancel(ask->slice);
    ask->slice =
        Deadlines::Site().after(sliceMs(member, ask->deadlineMs), this, [this, weak, round] {
            const std::shared_ptr<ChartAsk> pending = weak.lock();
            if (pending && !pending->finished && pending->round == round && pending->asking) {
                pending->slice = {};
                pending->asking = false;
                pending->unavailable = true;
                pending->whyNot.push_back(members_[pending->next - 1].name +
                                          ": no history in time");
                askNext(pending);
            }
        });
    members_[member].source->chartFor(
        ask->client, ask->symbol, [this, weak, round, member](ChartResult result) {
            const std::shared_ptr<ChartAsk> pending = weak.lock();
            if (pending && !pending->finished && pending->round == round && pending->asking) {
                take(pending, member, std::move(result));
            }
        });
}

void SourceChain::take(const std::shared_ptr<ChartAsk>& ask, size_t member, ChartResult result) {
    ask->asking = false;
    Deadlines::Site().cancel(ask->slice);
    if (result.series.known && !result.series.bars.empty()) {
        ask->finished = true;
        Deadlines::Site().cancel(ask->limit);
        const ChartDone done = std::move(ask->done);
        done(std::move(result));
        return;
    }
    ask->unavailable = ask->unavailable || result.unavailable;
    if (!result.why.isEmpty()) {
        ask->whyNot.push_back(members_[member].name + ": " + result.why);
    }
    askNext(ask);
}

void SourceChain::finish(const std::shared_ptr<ChartAsk>& ask) {
    if (ask->finished) {
        return;
    }
    ask->finished = true;
    Deadlines::Site().cancel(ask->limit);
    Deadlines::Site().cancel(ask->slice);
    ChartResult result;
    result.series.symbol = ask->symbol;
    result.series.name = ask->symbol;
    result.series.source.kind = "live";
    result.series.source.name = members_.empty() ? QByteArray("none") : members_.front().name;
    result.series.source.trouble = trouble({});
    result.unavailable = ask->unavailable || ask->asking;
    for (const QByteArray& why : ask->whyNot) {
        result.why.append(result.why.isEmpty() ? "" : "; ").append(why);
    }
    const ChartDone done = std::move(ask->done);
    done(std::move(result));
}

std::vector<SourceCounters> SourceChain::counters() const {
    std::vector<SourceCounters> all;
    for (size_t i = 0; i < members_.size(); ++i) {
        std::vector<SourceCounters> entries = members_[i].source->counters();
        if (entries.empty()) {
            entries.push_back(SourceCounters{});
            entries.back().name = members_[i].name;
        }
        for (SourceCounters& entry : entries) {
            entry.resting = entry.resting || resting(i);
            if (entry.lastFailure.isEmpty()) {
                entry.lastFailure = health_[i].cause;
            }
            all.push_back(std::move(entry));
        }
    }
    return all;
}

}  // namespace quotesite
