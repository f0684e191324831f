#pragma once

#include "quotesite/SiteConstants.h"
#include "quotesite/http/Refusal.h"
#include "quotesite/sources/QuoteSource.h"

#include <QByteArray>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace quotesite {

// What the site has answered since the start, and the whole of it in the Prometheus text format
// (0.0.4) for /metrics, with what the sources report of themselves.
class SiteMetrics {
  public:
    // One answered request: its page kind ("delayed", "realtime", "chart", "livez", "readyz",
    // "metrics", "other"), its status, and for a quote or chart page the time to answer it.
    void countRequest(const char* page, int status);
    void countPageTime(double seconds);
    // A request refused, or a connection dropped, for this cause.
    void countRefusal(Refusal cause);
    // Pages waiting for their source now, and pages answered at once past the bound of those.
    void setPagesWaiting(int pages) { pagesWaiting_ = pages; }
    void countUnwaited() { ++unwaited_; }

    QByteArray exposition(const std::vector<SourceCounters>& sources) const;

  private:
    std::map<std::pair<QByteArray, int>, qint64> requests_;
    std::array<qint64, kRefusals.size() + 1> refusals_{};            // by cause, None first
    std::array<qint64, kAnswerSecondsBounds.size() + 1> buckets_{};  // last: up to the limit
    qint64 pages_ = 0;
    int pagesWaiting_ = 0;
    qint64 unwaited_ = 0;
    double pageSeconds_ = 0;
};

}  // namespace quotesite
