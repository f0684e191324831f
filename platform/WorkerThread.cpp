#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <deque>
#include <mutex>

namespace platform {

// The steps travel through this standard mutex, not through the data of Qt's queued call, so
// that the thread checkers see every hand-over: the worker adds a step under the mutex before
// posting its wake-up, and the window thread takes it under the mutex.
struct PostedSteps {
    std::mutex mutex;
    std::deque<std::function<void()>> steps;
    bool stopped = false;  // under mutex
};

namespace {

std::atomic<int> running{0};

// Whose step each wake-up is for, in the order they were posted. The wake-up itself carries
// nothing: what a Qt queued call carries crosses threads inside Qt, where the thread checkers
// cannot see it, so even the steps' owner travels through this mutex.
std::mutex wakeUpsMutex;
std::deque<std::shared_ptr<PostedSteps>> wakeUps;  // under wakeUpsMutex

// Runs the oldest posted step of a worker, unless its owner asked it to stop.
void RunOldest(const std::shared_ptr<PostedSteps>& posted) {
    std::function<void()> step;
    {
        std::lock_guard<std::mutex> lock(posted->mutex);
        if (posted->stopped || posted->steps.empty()) {
            return;
        }
        step = std::move(posted->steps.front());
        posted->steps.pop_front();
    }
    step();
}

// The owner of the oldest wake-up, taken off the queue; null when there is none. Under
// wakeUpsMutex.
std::shared_ptr<PostedSteps> TakeOldestWakeUp() {
    if (wakeUps.empty()) {
        return nullptr;
    }
    std::shared_ptr<PostedSteps> posted = std::move(wakeUps.front());
    wakeUps.pop_front();
    return posted;
}

// Runs the step the oldest wake-up is for.
void WakeUp() {
    std::shared_ptr<PostedSteps> posted;
    {
        std::lock_guard<std::mutex> lock(wakeUpsMutex);
        posted = TakeOldestWakeUp();
    }
    if (posted != nullptr) {
        RunOldest(posted);
    }
}

// The event that wakes the window thread; registered once, from whichever thread asks first.
QEvent::Type WakeUpEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Receives the wake-ups on the window thread as bare events: a functor's queued call would
// carry data of ours across threads inside Qt, where the thread checkers cannot see it.
class WakeUpReceiver : public QObject {
  public:
    using QObject::QObject;

  protected:
    // A wake-up is made under wakeUpsMutex by its poster and read under it here: Qt's queue
    // orders the hand-over, the mutex shows that order to the thread checkers.
    bool event(QEvent* event) override {
        std::unique_lock<std::mutex> lock(wakeUpsMutex);
        if (event->type() != WakeUpEventType()) {
            lock.unlock();
            return QObject::event(event);
        }
        const std::shared_ptr<PostedSteps> posted = TakeOldestWakeUp();
        lock.unlock();
        if (posted != nullptr) {
            RunOldest(posted);
        }
        return true;
    }
};

// Made on the window thread when a worker starts there, before the worker's thread exists, and
// deleted with the application (after its workers are joined).
QPointer<WakeUpReceiver> receiver;

void MakeReceiver() {
    QCoreApplication* app = QCoreApplication::instance();
    if (receiver == nullptr && app != nullptr && QThread::currentThread() == app->thread()) {
        receiver = new WakeUpReceiver(app);
    }
}

}  // namespace

TThread::TThread() : posted_(std::make_shared<PostedSteps>()) {}

TThread::~TThread() {
    if (thread_.joinable()) {
        RequestStop();
        thread_.join();
    }
}

void TThread::Start() {
    MakeReceiver();
    running.fetch_add(1);
    thread_ = std::thread([this] { Run(); });
}

void TThread::RunInline() {
    inline_ = true;
    Execute();
    inline_ = false;
}

void TThread::Run() {
    Execute();
    running.fetch_sub(1);
}

void TThread::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(posted_->mutex);
        posted_->stopped = true;
        posted_->steps.clear();
    }
    stop_.Raise();
}

void TThread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

int TThread::RunningCount() {
    return running.load();
}

void TThread::Post(std::function<void()> step) {
    QCoreApplication* app = QCoreApplication::instance();
    if (inline_ || app == nullptr || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(posted_->mutex);
        if (posted_->stopped) {
            return;  // the owner is closing: nothing more is asked of the window
        }
        posted_->steps.push_back(std::move(step));
    }
    QEvent* wakeUp = nullptr;
    {
        std::lock_guard<std::mutex> lock(wakeUpsMutex);
        wakeUps.push_back(posted_);
        if (receiver != nullptr) {
            wakeUp = new QEvent(WakeUpEventType());
        }
    }
    // One wake-up per step, carrying no data of ours; it runs the oldest step of its owner.
    if (wakeUp != nullptr) {
        QCoreApplication::postEvent(receiver, wakeUp);
    } else {
        QMetaObject::invokeMethod(app, &WakeUp, Qt::QueuedConnection);  // started off the window
    }
}

}  // namespace platform
