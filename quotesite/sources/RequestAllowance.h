#pragma once

#include "quotesite/sources/SourceDescription.h"

#include <QtGlobal>

#include <deque>
#include <vector>

namespace quotesite {

// The budgets a source documents beyond a minute (requests an hour, a day), kept apart from the
// minute's budget that every source has: a request is sent only while each window has room.
class RequestAllowance {
  public:
    explicit RequestAllowance(const std::vector<SourceBudget>& budgets);
    // Takes `units` from every window; false (and nothing taken) when one has too little room.
    bool spend(qint64 nowMs, int units);
    // When the fullest window next has room for one unit; nowMs when all have room now.
    qint64 nextRoomMs(qint64 nowMs);

  private:
    struct Window {
        SourceBudget budget;
        std::deque<qint64> spentMs;  // one entry per unit, oldest first
    };
    void forget(qint64 nowMs);
    std::vector<Window> windows_;
};

}  // namespace quotesite
