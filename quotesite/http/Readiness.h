#pragma once

#include "quotesite/sources/QuoteSource.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>
#include <vector>

namespace quotesite {

struct ReadyVerdict {
    bool ready = true;
    QByteArray reason;  // one line: why it is, or is not, ready
};

// Whether the site's live sources answer, for /readyz: it watches the sources' counters and
// notes when they last answered and last were asked. Ready while some source answered within
// the answer age, or while nothing was asked since the last answer (none asked yet included).
class Readiness {
  public:
    // nowMs: steady milliseconds; empty: a steady clock of its own.
    explicit Readiness(std::function<qint64()> nowMs = {});

    // Notes what the counters say has happened since the last look.
    void observe(const std::vector<SourceCounters>& sources);
    ReadyVerdict verdict(const std::vector<SourceCounters>& sources);

  private:
    qint64 nowMs() const;

    std::function<qint64()> nowMsFunction_;
    QElapsedTimer steady_;
    qint64 answers_ = 0;  // upstream answers seen so far, by the counters
    qint64 asks_ = 0;     // upstream requests seen so far
    qint64 lastAnswerMs_ = -1;
    qint64 lastAskMs_ = -1;
};

}  // namespace quotesite
