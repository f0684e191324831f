#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {
std::atomic<int> running{0};

// Set once the call handed to the window thread has run, or was dropped undelivered because the
// application went away. Waiting on a standard mutex, rather than a blocking queued call, lets
// the thread checkers see that the worker resumes only after the window thread's step.
class Completion {
  public:
    // Notifies while holding the lock: the waiter may destroy the object as soon as it sees
    // done_, and it cannot see it before this call has let go of the object.
    void Signal() {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return done_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool done_ = false;
};

// Owned by the queued call and never copied: signals the completion when the call object is
// destroyed, after the call ran, or undelivered when the application object goes first.
class SignalOnDestroy {
  public:
    explicit SignalOnDestroy(Completion* completion) : completion_(completion) {}
    SignalOnDestroy(SignalOnDestroy&& other) noexcept
        : completion_(std::exchange(other.completion_, nullptr)) {}
    SignalOnDestroy(const SignalOnDestroy&) = delete;
    SignalOnDestroy& operator=(const SignalOnDestroy&) = delete;
    SignalOnDestroy& operator=(SignalOnDestroy&&) = delete;
    ~SignalOnDestroy() {
        if (completion_ != nullptr) {
            completion_->Signal();
        }
    }

  private:
    Completion* completion_;
};
}  // namespace

TThread::~TThread() = default;

void TThread::Start() {
    running.fetch_add(1);
    std::thread([this] { Run(); }).detach();
}

void TThread::Run() {
    Execute();
    delete this;
    running.fetch_sub(1);
}

int TThread::RunningCount() {
    return running.load();
}

void TThread::SynchronizeStep(void (*call)(void*), void* step) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        call(step);
        return;
    }
    // A queued call waited for from the window thread itself would hang, hence the check above.
    // The completion lives on this stack: the worker waits here until the call object is gone.
    Completion completion;
    QMetaObject::invokeMethod(
        app, [call, step, signaller = SignalOnDestroy(&completion)] { call(step); },
        Qt::QueuedConnection);
    completion.Wait();
}

}  // namespace platform
