#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

using platform::TThread;

namespace {

bool OnWindowThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A worker that posts steps to the window thread and goes on without waiting for them.
class Poster : public TThread {
  public:
    std::atomic<bool> executeOnWindowThread{true};
    std::atomic<bool> posted{false};
    std::vector<int> order;  // window thread only
    std::atomic<int> stepsOffWindowThread{0};
    int steps = 3;

  protected:
    void Execute() override {
        executeOnWindowThread = OnWindowThread();
        for (int k = 0; k < steps; ++k) {
            Post([this, k] {
                stepsOffWindowThread += OnWindowThread() ? 0 : 1;
                order.push_back(k);
            });
        }
        posted = true;  // before any step ran: the worker never waited for one
    }
};

}  // namespace

// Execute runs on its own thread; its steps run on the window thread, in the order posted, only
// once the window thread turns its event loop, while the worker has gone on and ended.
TEST(WorkerThreadConcurrency, StepsArePostedToTheWindowThreadInOrderWithoutWaiting) {
    Poster poster;
    poster.steps = 50;
    poster.Start();
    // No events are processed here: were the worker to wait for a step, it would never end.
    poster.Join();
    EXPECT_TRUE(poster.posted);
    EXPECT_FALSE(poster.executeOnWindowThread);
    EXPECT_TRUE(poster.order.empty()) << "no step runs before the window thread takes it";
    ASSERT_TRUE(testsupport::WaitFor([&] { return poster.order.size() == 50u; }));
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(poster.order[static_cast<size_t>(k)], k);
    }
    EXPECT_EQ(poster.stepsOffWindowThread, 0);
}

// Steps of several workers interleave on the window thread one at a time, each worker's in its
// own order, and the window thread's writes need no lock of their own.
TEST(WorkerThreadConcurrency, ManyWorkersPostManySteps) {
    std::vector<std::unique_ptr<Poster>> posters;
    for (int t = 0; t < 4; ++t) {
        posters.push_back(std::make_unique<Poster>());
        posters.back()->steps = 200;
        posters.back()->Start();
    }
    for (auto& poster : posters) {
        poster->Join();
    }
    ASSERT_TRUE(testsupport::WaitFor([&] {
        return std::all_of(posters.begin(), posters.end(),
                           [](const auto& poster) { return poster->order.size() == 200u; });
    }));
    for (const auto& poster : posters) {
        EXPECT_TRUE(std::is_sorted(poster->order.begin(), poster->order.end()));
        EXPECT_EQ(poster->stepsOffWindowThread, 0);
    }
}

// Run inline (the headless listing), a posted step runs at once.
TEST(WorkerThreadConcurrency, RunInlineRunsEachStepAtOnce) {
    Poster poster;
    poster.RunInline();
    EXPECT_TRUE(poster.executeOnWindowThread);
    EXPECT_EQ(poster.order, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerThreadConcurrency, RunningCountFollowsLiveWorkers) {
    std::atomic<bool> release{false};
    class Waiter : public TThread {
      public:
        explicit Waiter(std::atomic<bool>& release) : release_(release) {}

      protected:
        void Execute() override {
            while (!release_) {
                QThread::msleep(1);
            }
        }

      private:
        std::atomic<bool>& release_;
    };
    ASSERT_EQ(TThread::RunningCount(), 0);
    Waiter first(release);
    Waiter second(release);
    first.Start();
    second.Start();
    EXPECT_EQ(TThread::RunningCount(), 2);
    release = true;
    first.Join();
    second.Join();
    EXPECT_EQ(TThread::RunningCount(), 0);
}

// The owner's stop ends a worker at once in a pause on its stop signal, and drops the steps it
// posted that the window thread has not run yet: none of them runs, also when their wake-ups
// are delivered later. The owner joins it on the window thread without the event loop turning.
TEST(WorkerThreadConcurrency, AStopDropsThePendingStepsAndCutsAPause) {
    class Staller : public TThread {
      public:
        std::atomic<bool> stepRan{false};
        std::atomic<bool> pauseCut{false};
        std::atomic<bool> waiting{false};

      protected:
        void Execute() override {
            Post([this] { stepRan = true; });
            waiting = true;
            pauseCut = !Stop().Sleep(60000);
            Post([this] { stepRan = true; });  // after the stop: never posted
        }
    };
    Staller worker;
    worker.Start();
    while (!worker.waiting) {
        QThread::msleep(1);
    }
    QThread::msleep(20);
    worker.RequestStop();
    worker.Join();
    EXPECT_EQ(TThread::RunningCount(), 0);
    EXPECT_TRUE(worker.pauseCut);
    testsupport::SpinEvents(20);  // the steps' wake-ups, delivered late, run nothing
    EXPECT_FALSE(worker.stepRan);
}
