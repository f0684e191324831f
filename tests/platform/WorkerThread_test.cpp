/*
 * Checks the contract of TThread with small workers that record what they see. Each worker is
 * created with new and started, and no test deletes it, so it has to destroy itself after Execute.
 * Steps passed to Synchronize run on the window thread, which is also the thread of the tests, so
 * they get their turn while a test waits in WaitFor. The flags and counters belong to the test and
 * must outlive the workers, which is why tests wait for RunningCount to reach zero.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>

#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

using platform::TThread;

namespace {

bool OnWindowThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// What one worker saw, owned by the test so it outlives the worker.
struct Seen {
    // The first three flags start at the value that fails the test, so a worker that never gets as
    // far as setting them cannot pass.
    std::atomic<bool> executeOnWindowThread{true};
    std::atomic<bool> syncOnWindowThread{false};
    std::atomic<bool> syncDoneBeforeReturn{false};
    std::atomic<bool> destroyed{false};
    std::atomic<bool> destroyedBeforeExecuteEnded{false};
    std::atomic<bool> executeEnded{false};
};

class Probe : public TThread {
  public:
    explicit Probe(Seen& seen) : seen_(seen) {}
    // Records the order of the two ends: if the object were destroyed while Execute still ran,
    // executeEnded would still be false here.
    ~Probe() override {
        seen_.destroyedBeforeExecuteEnded = !seen_.executeEnded.load();
        seen_.destroyed = true;
    }

  protected:
    void Execute() override {
        seen_.executeOnWindowThread = OnWindowThread();
        int value = 0;
        Synchronize([&] {
            seen_.syncOnWindowThread = OnWindowThread();
            QThread::msleep(20);  // the worker must still be waiting when this ends
            value = 42;
        });
        // Were Synchronize to return early, value would still be 0 here, as the step sleeps before
        // it writes 42.
        seen_.syncDoneBeforeReturn = (value == 42);
        seen_.executeEnded = true;
    }

  private:
    Seen& seen_;
};

}  // namespace

TEST(WorkerThreadConcurrency, ExecuteRunsOnItsOwnThreadAndSynchronizeWaitsOnTheWindowThread) {
    Seen seen[3];
    for (Seen& s : seen) {
        (new Probe(s))->Start();
    }
    ASSERT_TRUE(testsupport::WaitFor([&] {
        return seen[0].destroyed && seen[1].destroyed && seen[2].destroyed &&
               TThread::RunningCount() == 0;
    }));
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.executeOnWindowThread);
        EXPECT_TRUE(s.syncOnWindowThread);
        EXPECT_TRUE(s.syncDoneBeforeReturn);
        EXPECT_FALSE(s.destroyedBeforeExecuteEnded);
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
                // Stays -1 if Synchronize returns before its step has run, which the check below
                // counts as a mismatch.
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
    for (int t = 0; t < 4; ++t) {
        (new Stepper(shared))->Start();
    }
    ASSERT_TRUE(testsupport::WaitFor([] { return TThread::RunningCount() == 0; }));
    // 4 workers with 200 steps each make 800; a lost update or a skipped step would leave fewer.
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
    // The count covers the whole process, so a worker left over from an earlier test would spoil
    // the numbers below.
    ASSERT_EQ(TThread::RunningCount(), 0);
    (new Waiter(release))->Start();
    (new Waiter(release))->Start();
    // Read straight after Start, without waiting, so a started worker must count at once. Both
    // stay alive until release is set.
    EXPECT_EQ(TThread::RunningCount(), 2);
    release = true;
    EXPECT_TRUE(testsupport::WaitFor([] { return TThread::RunningCount() == 0; }));
}
