#pragma once

#include "quotesite/sources/Deadlines.h"

#include <QObject>

#include <functional>
#include <memory>

// A page that waits for upstream answers: it goes out once the last is in, or at its deadline
// with what the cache holds then, whichever comes first, and only once.
namespace quotesite {

struct PageWait {
    int outstanding = 0;
    bool finished = false;
    std::function<void()> finish;
    Deadlines::Handle deadline;  // in the site's table of deadlines, cancelled once done

    // Waits for `count` answers, each reported by calling a waiter(), and for at most
    // deadlineMs; the deadline goes with context.
    static std::shared_ptr<PageWait> start(QObject* context, int count, int deadlineMs,
                                           std::function<void()> finish);
    // What a fetch calls when its answer is in.
    static std::function<void()> waiter(const std::shared_ptr<PageWait>& wait);
};

}  // namespace quotesite
