#include "quotesite/sources/MinuteBudget.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/SiteLog.h"

#include <algorithm>

namespace quotesite {

MinuteBudget::MinuteBudget(QByteArray host, int perMinute)
    : host_(std::move(host)), perMinute_(perMinute) {}

void MinuteBudget::forget(qint64 nowMs) {
    while (!recentStartsMs_.empty() && nowMs - recentStartsMs_.front() >= kBudgetWindowMs) {
        recentStartsMs_.pop_front();
    }
    for (auto it = clients_.begin(); it != clients_.end();) {
        std::deque<qint64>& starts = it->startsMs;
        while (!starts.empty() && nowMs - starts.front() >= kBudgetWindowMs) {
            starts.pop_front();
        }
        const bool quiet = nowMs - it->askedMs >= kClientShareMemoryMs;
        it = quiet && starts.empty() ? clients_.erase(it) : std::next(it);
    }
}

void MinuteBudget::noteAsked(const QByteArray& client, qint64 nowMs) {
    if (!clients_.contains(client) && clients_.size() >= kMaxBudgetClients) {
        forget(nowMs);
        if (clients_.size() >= kMaxBudgetClients) {
            return;  // so many networks at once: those beyond share what they find
        }
    }
    clients_[client].askedMs = nowMs;
}

int MinuteBudget::share() const {
    return std::max(1, perMinute_ / std::max<int>(1, static_cast<int>(clients_.size())));
}

int MinuteBudget::reservedBesides(const QByteArray& client) const {
    const int each = share();
    int reserved = 0;
    for (auto it = clients_.cbegin(); it != clients_.cend(); ++it) {
        if (it.key() != client) {
            reserved += std::max(0, each - static_cast<int>(it->startsMs.size()));
        }
    }
    return reserved;
}

bool MinuteBudget::allows(const QByteArray& client, qint64 nowMs) {
    forget(nowMs);
    noteAsked(client, nowMs);
    const int spent = static_cast<int>(recentStartsMs_.size());
    const auto own = clients_.constFind(client);
    const int ownSpent = own == clients_.constEnd() ? 0 : static_cast<int>(own->startsMs.size());
    // Within its share, or from what the others' shares leave.
    if (spent < perMinute_ &&
        (ownSpent < share() || perMinute_ - spent - 1 >= reservedBesides(client))) {
        return true;
    }
    if (notedMs_ < 0 || nowMs - notedMs_ >= kBudgetWindowMs) {
        notedMs_ = nowMs;
        LogNote("upstream " + host_ + ": the budget of " + QByteArray::number(perMinute_) +
                " requests a minute is spent" +
                (spent < perMinute_
                     ? QByteArray(" for one client network, the rest kept for the others")
                     : QByteArray()) +
                "; pages are answered from the cache meanwhile");
    }
    return false;
}

bool MinuteBudget::spend(const QByteArray& client, qint64 nowMs) {
    if (!allows(client, nowMs)) {
        return false;
    }
    recentStartsMs_.push_back(nowMs);
    if (const auto own = clients_.find(client); own != clients_.end()) {
        own->startsMs.push_back(nowMs);
    }
    return true;
}

qint64 MinuteBudget::nextRoomMs(const QByteArray& client, qint64 nowMs) {
    if (allows(client, nowMs)) {
        return nowMs;
    }
    // The budget in all is full: its oldest start frees the next place. Else the client's
    // share is: its oldest start does.
    if (static_cast<int>(recentStartsMs_.size()) >= perMinute_) {
        return recentStartsMs_[recentStartsMs_.size() - static_cast<size_t>(perMinute_)] +
               kBudgetWindowMs;
    }
    const auto own = clients_.constFind(client);
    return own == clients_.constEnd() || own->startsMs.empty()
               ? nowMs + kBudgetWindowMs
               : own->startsMs.front() + kBudgetWindowMs;
}

}  // namespace quotesite
