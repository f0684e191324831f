#include "quotesite/sources/PageWait.h"

namespace quotesite {

std::shared_ptr<PageWait> PageWait::start(QObject* context, int count, int deadlineMs,
                                          std::function<void()> finish) {
    auto wait = std::make_shared<PageWait>();
    wait->outstanding = count;
    wait->finish = std::move(finish);
    // Whatever upstream does, the page goes out in time.
    const std::weak_ptr<PageWait> weak = wait;
    wait->deadline = Deadlines::Site().after(deadlineMs, context, [weak] {
        if (const std::shared_ptr<PageWait> pending = weak.lock(); pending && !pending->finished) {
            pending->finished = true;
            pending->deadline = {};
            pending->finish();
        }
    });
    return wait;
}

std::function<void()> PageWait::waiter(const std::shared_ptr<PageWait>& wait) {
    return [wait] {
        if (--wait->outstanding == 0 && !wait->finished) {
            wait->finished = true;
            Deadlines::Site().cancel(wait->deadline);
            wait->finish();
        }
    };
}

}  // namespace quotesite
