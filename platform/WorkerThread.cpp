#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {
std::atomic<int> running{0};

// Set once the call handed to the window thread has run, or was dropped undelivered because the
// application went away. Waiting on a standard mutex, rather than a blocking queued call, lets
// the thread checkers see that the worker resumes only after the window thread's step.
class Completion {
  public:
    void Signal() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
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

void TThread::Synchronize(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        fn();
        return;
    }
    // A queued call waited for from the window thread itself would hang, hence the check above.
    auto completion = std::make_shared<Completion>();
    // The queued call owns the only signaller: it fires when the call object is destroyed,
    // after fn ran, or undelivered when the application object goes first.
    std::shared_ptr<void> signaller(nullptr, [completion](void*) { completion->Signal(); });
    QMetaObject::invokeMethod(
        app, [&fn, signaller] { fn(); }, Qt::QueuedConnection);
    signaller.reset();
    completion->Wait();
}

}  // namespace platform
