#include "quotesite/sources/Deadlines.h"

#include <algorithm>
#include <vector>

namespace quotesite {

Deadlines& Deadlines::Site() {
    // Never destroyed: a source or request that goes at the program's end may still cancel.
    static auto* const table = new Deadlines;
    return *table;
}

Deadlines::Deadlines() {
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fireDue(); });
}

Deadlines::Handle Deadlines::after(qint64 delayMs, const QObject* context,
                                   std::function<void()> fire) {
    const Handle handle{nowMs() + std::max<qint64>(delayMs, 0), nextSerial_++};
    due_.emplace(std::pair{handle.dueMs, handle.serial}, Due{context, std::move(fire)});
    arm();
    return handle;
}

void Deadlines::cancel(Handle& handle) {
    if (handle.armed()) {
        due_.erase({handle.dueMs, handle.serial});
        handle = Handle{};
        // The timer stays armed for a deadline that may be gone; it finds nothing due then.
        if (due_.empty()) {
            timer_.stop();
            armedForMs_ = -1;
        }
    }
}

void Deadlines::arm() {
    if (due_.empty()) {
        return;
    }
    const qint64 earliest = due_.begin()->first.first;
    // Re-armed only for an earlier deadline: most come later than the one it waits for.
    if (timer_.isActive() && armedForMs_ <= earliest) {
        return;
    }
    armedForMs_ = earliest;
    timer_.start(static_cast<int>(std::max<qint64>(earliest - nowMs(), 0)));
}

void Deadlines::fireDue() {
    armedForMs_ = -1;
    const qint64 now = nowMs();
    // Taken out first: a deadline's work may add or cancel others.
    std::vector<Due> ready;
    while (!due_.empty() && due_.begin()->first.first <= now) {
        ready.push_back(std::move(due_.begin()->second));
        due_.erase(due_.begin());
    }
    arm();
    for (Due& due : ready) {
        if (due.context != nullptr) {
            due.fire();
        }
    }
}

}  // namespace quotesite
