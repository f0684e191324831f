#include "quotesite/sources/RequestAllowance.h"

#include "quotesite/SiteConstants.h"

#include <algorithm>

namespace quotesite {

RequestAllowance::RequestAllowance(const std::vector<SourceBudget>& budgets) {
    for (const SourceBudget& budget : budgets) {
        if (budget.windowMs > kBudgetWindowMs) {
            windows_.push_back({budget, {}});
        }
    }
}

void RequestAllowance::forget(qint64 nowMs) {
    for (Window& window : windows_) {
        while (!window.spentMs.empty() &&
               nowMs - window.spentMs.front() >= window.budget.windowMs) {
            window.spentMs.pop_front();
        }
    }
}

bool RequestAllowance::spend(qint64 nowMs, int units) {
    forget(nowMs);
    const bool room = std::all_of(windows_.begin(), windows_.end(), [units](const Window& window) {
        return static_cast<qint64>(window.spentMs.size()) + units <= window.budget.requests;
    });
    if (!room) {
        return false;
    }
    for (Window& window : windows_) {
        window.spentMs.insert(window.spentMs.end(), static_cast<size_t>(units), nowMs);
    }
    return true;
}

qint64 RequestAllowance::nextRoomMs(qint64 nowMs) {
    forget(nowMs);
    qint64 next = nowMs;
    for (const Window& window : windows_) {
        if (static_cast<qint64>(window.spentMs.size()) >= window.budget.requests &&
            !window.spentMs.empty()) {
            next = std::max(next, window.spentMs.front() + window.budget.windowMs);
        }
    }
    return next;
}

}  // namespace quotesite
