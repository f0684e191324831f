// The site's one table of deadlines: they fire in time order, once; a cancelled one or one whose
// owner is gone never fires; the table is empty once they have.
#include "quotesite/sources/Deadlines.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using quotesite::Deadlines;

TEST(Deadlines, FireInTimeOrderOnceUnlessCancelledOrTheirOwnerIsGone) {
    Deadlines deadlines;
    QObject owner;
    auto gone = std::make_unique<QObject>();
    std::vector<int> fired;
    std::vector<Deadlines::Handle> handles;
    // A thousand, given out of order: one timer waits for them all.
    for (int i = 999; i >= 0; --i) {
        handles.push_back(
            deadlines.after(50 + (i / 10) * 5, &owner, [&fired, i] { fired.push_back(i); }));
    }
    Deadlines::Handle cancelled = deadlines.after(10, &owner, [&fired] { fired.push_back(-1); });
    deadlines.after(20, gone.get(), [&fired] { fired.push_back(-2); });
    // One that adds another while it fires.
    deadlines.after(30, &owner,
                    [&] { deadlines.after(0, &owner, [&fired] { fired.push_back(-3); }); });
    deadlines.cancel(cancelled);
    EXPECT_FALSE(cancelled.armed());
    deadlines.cancel(cancelled);  // twice does nothing
    gone.reset();
    ASSERT_TRUE(testsupport::WaitFor([&] { return deadlines.pending() == 0; }, 5000));
    ASSERT_EQ(fired.size(), 1001U);
    EXPECT_EQ(fired.front(), -3);
    for (size_t i = 1; i < fired.size(); ++i) {
        EXPECT_LE(fired[i - 1] / 10, fired[i] / 10) << "in time order";
    }
    // Cancelling one that fired is harmless.
    deadlines.cancel(handles.front());
    EXPECT_EQ(deadlines.pending(), 0U);
}

}  // namespace
