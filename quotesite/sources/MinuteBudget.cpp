#include "quotesite/sources/MinuteBudget.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/SiteLog.h"

#include <algorithm>

namespace quotesite {

MinuteBudget::MinuteBudget(QByteArray host, int perMinute)
    : host_(std::move(host)), perMinute_(perMinute) {}

bool MinuteBudget::spend(qint64 nowMs) {
    while (!recentStartsMs_.empty() && nowMs - recentStartsMs_.front() >= kBudgetWindowMs) {
        recentStartsMs_.pop_front();
    }
    if (static_cast<int>(recentStartsMs_.size()) < perMinute_) {
        recentStartsMs_.push_back(nowMs);
        return true;
    }
    if (notedMs_ < 0 || nowMs - notedMs_ >= kBudgetWindowMs) {
        notedMs_ = nowMs;
        LogNote("upstream " + host_ + ": the budget of " + QByteArray::number(perMinute_) +
                " requests a minute is spent; pages are answered from the cache meanwhile");
    }
    return false;
}

qint64 MinuteBudget::nextRoomMs(qint64 nowMs) const {
    // The starts within the window less those it still allows: the first of the rest frees
    // the next place.
    const auto inWindow =
        std::count_if(recentStartsMs_.begin(), recentStartsMs_.end(),
                      [nowMs](qint64 start) { return nowMs - start < kBudgetWindowMs; });
    if (inWindow < perMinute_) {
        return nowMs;
    }
    return recentStartsMs_[recentStartsMs_.size() - static_cast<size_t>(perMinute_)] +
           kBudgetWindowMs;
}

}  // namespace quotesite
