#include "quotesite/sources/EcbRates.h"

#include "quotesite/Figures.h"
#include "quotesite/SiteLog.h"
#include "quotesite/sources/EcbXml.h"

#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>

namespace quotesite {

namespace {

constexpr char kRatesAccept[] = "application/xml, text/xml;q=0.9";
constexpr char kRatesLogCause[] = "rates";

const char* PathOf(int file) {
    static const char* const paths[] = {kEcbDailyPath, kEcbRecentPath, kEcbHistoryPath};
    return paths[file];
}

qint64 CapOf(int file) {
    static const qint64 caps[] = {kMaxDailyRatesBytes, kMaxRecentRatesBytes, kMaxRatesHistoryBytes};
    return caps[file];
}

// What the trouble of a file is about, for the texts that name it.
const char* WhatOf(int file) {
    static const char* const what[] = {"the day's rates", "the recent rates", "the rates' history"};
    return what[file];
}

QDate FirstRatesDate() {
    return QDate::fromString(QLatin1String(kFirstRatesDate), Qt::ISODate);
}

// "4:02pm" of an instant, New York time, as every trouble of the site is dated.
QByteArray ClockText(const QDateTime& instant) {
    QByteArray text;
    AppendClockTime(text, instant.toTimeZone(NewYorkZone()).time().msecsSinceStartOfDay() / 60000);
    return text;
}

void AppendTrouble(QByteArray& trouble, const QByteArray& more) {
    if (more.isEmpty() || trouble.contains(more)) {
        return;
    }
    if (!trouble.isEmpty()) {
        trouble.append("; ");
    }
    trouble.append(more);
}

}  // namespace

EcbRates::EcbRates(EcbSettings settings, SiteClock clock, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      budget_(settings_.upstream.isEmpty() ? QByteArray(kEcbUpstream)
                                           : settings_.upstream.host().toLatin1(),
              settings_.requestsPerMinute) {
    if (settings_.upstream.isEmpty()) {
        settings_.upstream = QUrl(QString::fromLatin1(kEcbUpstream));
    }
    monotonic_.start();
    counters_.name = kRatesSourceName;
}

EcbRates::~EcbRates() {
    workers_.cut();
    for (FileState& file : files_) {
        if (file.fetch) {
            file.fetch->cancel();
        }
    }
}

QByteArray EcbRates::describe() const {
    return QByteArray(kRatesSourceTitle) + " (upstream " +
           settings_.upstream.toString().toLatin1() + ")";
}

QByteArray EcbRates::host() const {
    return settings_.upstream.host().toLatin1();
}

std::vector<SourceCounters> EcbRates::counters() const {
    SourceCounters counters = counters_;
    counters.resting =
        std::any_of(std::begin(files_), std::end(files_),
                    [this](const FileState& f) { return f.failures > 0 && nowMs() < f.nextTryMs; });
    return {counters};
}

void EcbRates::rates(const RatesAsk& ask, RatesDone done) {
    std::vector<File> files = filesNeeded(ask);
    if (files.empty()) {
        done(reply(ask));
        return;
    }
    waiting_.push_back({ask, std::move(done), std::move(files)});
}

std::vector<EcbRates::File> EcbRates::filesNeeded(const RatesAsk& ask) {
    std::vector<File> needed;
    const auto need = [this, &needed](File file) {
        if (std::find(needed.begin(), needed.end(), file) == needed.end() && startFetch(file)) {
            needed.push_back(file);
        }
    };
    const QDateTime now = clock_.now();
    const QDate today = now.toTimeZone(QTimeZone(kRatesZone)).date();
    const QDate latest = days_.empty() ? QDate() : days_.rbegin()->first;
    if (!latest.isValid() || latest < ExpectedRatesDate(now)) {
        need(File::Daily);
    }
    const auto covers = [this](File file, const QDate& date) {
        const FileState& held = state(file);
        return held.from.isValid() && held.from <= date && date <= held.to;
    };
    const FileState& history = state(File::History);
    for (const QDate& date : ask.dates) {
        // Before the first publication (or the first the history holds) there is none to fetch;
        // on or after the latest day, the latest stands for it.
        if (!date.isValid() || date < FirstRatesDate() || date > today ||
            (latest.isValid() && date >= latest) ||
            (history.from.isValid() && date < history.from) || covers(File::Recent, date) ||
            covers(File::History, date)) {
            continue;
        }
        need(date >= today.addDays(-kRecentRatesDays) ? File::Recent : File::History);
    }
    return needed;
}

bool EcbRates::startFetch(File file) {
    FileState& held = state(file);
    if (held.busy) {
        return true;
    }
    const qint64 now = nowMs();
    if (held.nextTryMs >= 0 && now < held.nextTryMs) {
        return false;
    }
    if (!budget_.spend(now)) {
        CountResult(counters_, FetchResult::Budget, {}, clock_.now());
        return false;
    }
    const int index = static_cast<int>(file);
    QUrl url = settings_.upstream;
    QString base = url.path();
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    url.setPath(base + QLatin1String(PathOf(index)));
    FetchRequest request;
    request.url = url;
    request.maxBytes = CapOf(index);
    request.timeoutMs = file == File::History ? settings_.historyTimeoutMs : settings_.timeoutMs;
    request.accept = kRatesAccept;
    held.busy = true;
    ++upstreamRequests_;
    held.fetch = UpstreamFetch::start(network_, request, [this, file](FetchOutcome outcome) {
        finish(file, std::move(outcome));
    });
    return true;
}

void EcbRates::finish(File file, FetchOutcome outcome) {
    if (outcome.result != FetchResult::Ok) {
        failed(file, outcome.result, outcome.cause);
        return;
    }
    if (LooksLikeHtml(outcome.body)) {
        failed(file, FetchResult::BadFormat, "it answered a web page instead of XML");
        return;
    }
    // The whole history is megabytes of XML: read off the site's thread.
    QThreadPool::globalInstance()->start(
        [link = workers_.share(), file, body = std::move(outcome.body)] {
            platform::Result<RatesDays> days = ReadEcbRates(body, &link->abandoned);
            link->post([link, file, days = std::move(days)]() mutable {
                static_cast<EcbRates*>(link->owner)->read(file, std::move(days));
            });
        });
}

void EcbRates::read(File file, platform::Result<RatesDays> days) {
    if (!days) {
        failed(file, FetchResult::BadFormat, QByteArray::fromStdString(days.error()));
        return;
    }
    FileState& held = state(file);
    held.busy = false;
    held.fetch.reset();
    held.failures = 0;
    held.trouble.clear();
    held.troubleSince = {};
    held.from = days.value().begin()->first;
    held.to = days.value().rbegin()->first;
    for (auto& [date, day] : days.value()) {
        days_.insert_or_assign(date, std::move(day));
    }
    CountResult(counters_, FetchResult::Ok, {}, clock_.now());
    // The day's file is asked again only once the next day may be out, and while that day is
    // late (or after the other files) not before the recheck.
    const bool current = file == File::Daily && held.to >= ExpectedRatesDate(clock_.now());
    held.nextTryMs = current ? -1 : nowMs() + kRatesRecheckMs;
    answerWaiting();
}

void EcbRates::failed(File file, FetchResult result, const QByteArray& cause) {
    FileState& held = state(file);
    held.busy = false;
    held.fetch.reset();
    held.failures += 1;
    const int doublings = std::min(held.failures - 1, 10);
    held.nextTryMs = nowMs() + std::min(kRatesFirstRestMs << doublings, kRatesLongestRestMs);
    if (!held.troubleSince.isValid()) {
        held.troubleSince = clock_.now();
    }
    held.troubleResult = result;
    held.trouble =
        host() +
        (result == FetchResult::Unreachable ? " unreachable since " : " has failed since ") +
        ClockText(held.troubleSince) + " ET: " + cause;
    CountResult(counters_, result, cause, clock_.now());
    LogNote("ECB: " + QByteArray(WhatOf(static_cast<int>(file))) + ": " + held.trouble,
            kRatesLogCause);
    answerWaiting();
}

void EcbRates::answerWaiting() {
    std::vector<Waiting> ready;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const bool waits = std::any_of(it->files.begin(), it->files.end(),
                                       [this](File file) { return state(file).busy; });
        if (waits) {
            ++it;
        } else {
            ready.push_back(std::move(*it));
            it = waiting_.erase(it);
        }
    }
    for (Waiting& request : ready) {
        request.done(reply(request.ask));
    }
}

RatesReply EcbRates::reply(const RatesAsk& ask) const {
    RatesReply answer;
    answer.days = DaysAnswering(days_, ask);
    answer.source.kind = "live";
    answer.source.name = kRatesSourceTitle;
    if (!days_.empty()) {
        answer.source.rates = days_.rbegin()->first.toString(Qt::ISODate).toLatin1();
    }
    QByteArray trouble;
    AppendTrouble(trouble, state(File::Daily).trouble);
    // The histories' trouble counts where a date asked went without its rates for it.
    const bool dateUnanswered = std::any_of(
        ask.dates.begin(), ask.dates.end(),
        [this](const QDate& d) { return d >= FirstRatesDate() && DayFor(days_, d) == nullptr; });
    if (dateUnanswered) {
        for (const File file : {File::Recent, File::History}) {
            if (!state(file).trouble.isEmpty()) {
                AppendTrouble(trouble, QByteArray(WhatOf(static_cast<int>(file))) + ": " +
                                           state(file).trouble);
            }
        }
    }
    if (days_.empty() && trouble.isEmpty()) {
        trouble = "no rates yet: the request budget is spent";
    }
    answer.source.trouble = trouble.left(kMaxTroubleChars);
    return answer;
}

}  // namespace quotesite
