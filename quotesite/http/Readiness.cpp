#include "quotesite/http/Readiness.h"

#include "quotesite/OutsideText.h"
#include "quotesite/SiteConstants.h"

namespace quotesite {

namespace {

constexpr char kNotSent[] = "budget";  // not sent upstream: asks nobody

bool IsAnswer(const QByteArray& result) {
    return result == "ok" || result == "not_known";
}

}  // namespace

Readiness::Readiness(std::function<qint64()> nowMs) : nowMsFunction_(std::move(nowMs)) {
    steady_.start();
}

qint64 Readiness::nowMs() const {
    return nowMsFunction_ ? nowMsFunction_() : steady_.elapsed();
}

void Readiness::observe(const std::vector<SourceCounters>& sources) {
    qint64 answers = 0;
    qint64 asks = 0;
    for (const SourceCounters& source : sources) {
        for (const auto& [result, count] : source.upstreamResults) {
            answers += IsAnswer(result) ? count : 0;
            asks += result != kNotSent ? count : 0;
        }
    }
    const qint64 now = nowMs();
    if (answers > answers_) {
        lastAnswerMs_ = now;
    }
    if (asks > asks_) {
        lastAskMs_ = now;
    }
    answers_ = answers;
    asks_ = asks;
}

ReadyVerdict Readiness::verdict(const std::vector<SourceCounters>& sources) {
    observe(sources);
    if (sources.empty()) {
        return {true, "the source asks no upstream"};
    }
    const qint64 now = nowMs();
    if (lastAnswerMs_ >= 0 && now - lastAnswerMs_ < kReadyAnswerAgeMs) {
        return {true, "a source answered in the last 5 minutes"};
    }
    // Idle since the last answer (or since the start): nothing says the sources are down.
    if (lastAskMs_ < 0 || (lastAnswerMs_ >= 0 && lastAskMs_ <= lastAnswerMs_)) {
        return {true, "nothing was asked of the sources since they last answered"};
    }
    QByteArray reason("no source answered in the last 5 minutes");
    for (size_t i = 0; i < sources.size(); ++i) {
        const SourceCounters& source = sources[i];
        reason.append(i == 0 ? ": " : "; ").append(source.name);
        reason.append(source.resting ? " (resting): " : ": ");
        reason.append(source.lastFailure.isEmpty()
                          ? QByteArray("no answer")
                          : CleanOutsideText(source.lastFailure, kMaxTroubleChars));
    }
    return {false, reason};
}

}  // namespace quotesite
