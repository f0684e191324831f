#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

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

// What one worker saw, owned by the test so it outlives the worker.
struct Seen {
    std::atomic<bool> executeOnWindowThread{true};
    std::atomic<bool> syncOnWindowThread{false};
    std::atomic<bool> syncDoneBeforeReturn{false};
    std::atomic<bool> executeEnded{false};
};

class Probe : public TThread {
  public:
    explicit Probe(Seen& seen) : seen_(seen) {}

  protected:
    void Execute() override {
        seen_.executeOnWindowThread = OnWindowThread();
        int value = 0;
        Synchronize([&] {
            seen_.syncOnWindowThread = OnWindowThread();
            QThread::msleep(20);  // the worker must still be waiting when this ends
            value = 42;
        });
        seen_.syncDoneBeforeReturn = (value == 42);
        seen_.executeEnded = true;
    }

  private:
    Seen& seen_;
};

}  // namespace

TEST(WorkerThreadConcurrency, ExecuteRunsOnItsOwnThreadAndSynchronizeWaitsOnTheWindowThread) {
    Seen seen[3];
    std::vector<std::unique_ptr<Probe>> probes;
    for (Seen& s : seen) {
        probes.push_back(std::make_unique<Probe>(s));
        probes.back()->Start();
    }
    ASSERT_TRUE(testsupport::WaitFor([&] {
        return seen[0].executeEnded && seen[1].executeEnded && seen[2].executeEnded &&
               TThread::RunningCount() == 0;
    }));
    for (auto& probe : probes) {
        probe->Join();
    }
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.executeOnWindowThread);
        EXPECT_TRUE(s.syncOnWindowThread);
        EXPECT_TRUE(s.syncDoneBeforeReturn);
    }
}

// Steps of several workers interleave on the window thread one at a time, each worker seeing
// the window thread's writes once its step returns (a plain int, no lock of its own).
TEST(WorkerThreadConcurrency, ManyWorkersSynchronizeManySteps) {
    struct Shared {
        int windowCounter = 0;
        std::atomic<int> mismatches{0};
    } shared;
    class Stepper : public TThread {
      public:
        explicit Stepper(Shared& shared) : shared_(shared) {}

      protected:
        void Execute() override {
            for (int k = 0; k < 200; ++k) {
                int seen = -1;
                Synchronize([&] {
                    if (!OnWindowThread()) {
                        ++shared_.mismatches;
                    }
                    seen = ++shared_.windowCounter;
                });
                if (seen < 1) {
                    ++shared_.mismatches;
                }
            }
        }

      private:
        Shared& shared_;
    };
    std::vector<std::unique_ptr<Stepper>> steppers;
    for (int t = 0; t < 4; ++t) {
        steppers.push_back(std::make_unique<Stepper>(shared));
        steppers.back()->Start();
    }
    ASSERT_TRUE(testsupport::WaitFor([] { return TThread::RunningCount() == 0; }));
    for (auto& stepper : steppers) {
        stepper->Join();
    }
    EXPECT_EQ(shared.windowCounter, 800);
    EXPECT_EQ(shared.mismatches, 0);
}

TEST(WorkerThreadConcurrency, SynchronizeOnTheWindowThreadRunsInline) {
    bool ran = false;
    TThread::Synchronize([&] { ran = OnWindowThread(); });
    EXPECT_TRUE(ran);  // no event processing in between: it ran before returning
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

// The owner's stop ends a worker at once wherever it waits: in a pause on its stop signal, or
// in a window step the window thread has not run yet (answered without running), and no later
// step of it runs. The owner joins it on the window thread without the event loop turning.
TEST(WorkerThreadConcurrency, AStopAnswersThePendingStepAndCutsAPause) {
    class Staller : public TThread {
      public:
        std::atomic<bool> inStep{false};
        std::atomic<bool> stepRan{false};
        std::atomic<bool> laterStepRan{false};
        std::atomic<bool> pauseCut{false};
        std::atomic<bool> waiting{false};
        bool pauseFirst = false;

      protected:
        void Execute() override {
            if (pauseFirst) {
                waiting = true;
                pauseCut = !Stop().Sleep(60000);
                return;
            }
            waiting = true;
            Synchronize([this] { stepRan = true; });
            Synchronize([this] { laterStepRan = true; });
        }
    };
    for (const bool pauseFirst : {false, true}) {
        SCOPED_TRACE(pauseFirst ? "in a pause" : "in a window step");
        Staller worker;
        worker.pauseFirst = pauseFirst;
        worker.Start();
        // No events are processed here: the step cannot run on this (the window) thread.
        while (!worker.waiting) {
            QThread::msleep(1);
        }
        QThread::msleep(20);
        worker.RequestStop();
        worker.Join();
        EXPECT_EQ(TThread::RunningCount(), 0);
        EXPECT_FALSE(worker.stepRan);
        EXPECT_FALSE(worker.laterStepRan);
        EXPECT_EQ(worker.pauseCut.load(), pauseFirst);
        testsupport::SpinEvents(20);  // the step's wake-up, delivered late, runs nothing
        EXPECT_FALSE(worker.stepRan);
    }
}
