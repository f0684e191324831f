#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace platform {
namespace {
std::atomic<int> running{0};

// The worker whose Execute() runs on this thread, if any.
thread_local TThread* currentWorker = nullptr;

// A step handed to the window thread. It lives on the waiting worker's stack.
struct Handover {
    void (*call)(void*) = nullptr;
    void* step = nullptr;
    const TThread* owner = nullptr;
    Handover* next = nullptr;
    bool done = false;  // under handoverMutex
};

// Steps waiting for the window thread, first in first out. Each queued wake-up call runs the
// oldest one. The steps travel through this standard mutex, not through the data of Qt's
// queued call, so that the thread checkers see every hand-over: a worker holds the mutex until
// its wake-up is posted, and the window thread takes it before touching a step.
std::mutex handoverMutex;
std::condition_variable handoverDone;
Handover* firstWaiting = nullptr;
Handover* lastWaiting = nullptr;
const QCoreApplication* releaseRegisteredFor = nullptr;

Handover* TakeFirstWaiting() {
    Handover* handover = firstWaiting;
    if (handover != nullptr) {
        firstWaiting = handover->next;
        if (firstWaiting == nullptr) {
            lastWaiting = nullptr;
        }
    }
    return handover;
}

// Answers, without running them, the waiting steps of one owner. Under handoverMutex.
void AnswerWaitingOf(const TThread* owner) {
    Handover* previous = nullptr;
    for (Handover* handover = firstWaiting; handover != nullptr;) {
        Handover* next = handover->next;
        if (handover->owner == owner) {
            (previous != nullptr ? previous->next : firstWaiting) = next;
            if (lastWaiting == handover) {
                lastWaiting = previous;
            }
            handover->done = true;
        } else {
            previous = handover;
        }
        handover = next;
    }
}

void RunOldestHandover() {
    Handover* handover = nullptr;
    {
        std::lock_guard<std::mutex> lock(handoverMutex);
        handover = TakeFirstWaiting();
    }
    if (handover == nullptr) {
        return;  // answered already by a stop
    }
    handover->call(handover->step);
    {
        std::lock_guard<std::mutex> lock(handoverMutex);
        handover->done = true;
    }
    handoverDone.notify_all();
}

// When the application object goes, wake-ups not yet delivered go with it: their workers are
// released without running their steps.
void ReleaseUndelivered() {
    {
        std::lock_guard<std::mutex> lock(handoverMutex);
        while (Handover* handover = TakeFirstWaiting()) {
            handover->done = true;
        }
        releaseRegisteredFor = nullptr;
    }
    handoverDone.notify_all();
}
}  // namespace

TThread::~TThread() {
    if (thread_.joinable()) {
        RequestStop();
        thread_.join();
    }
}

void TThread::Start() {
    running.fetch_add(1);
    thread_ = std::thread([this] { Run(); });
}

void TThread::RunInline() {
    TThread* outer = currentWorker;
    currentWorker = this;
    Execute();
    currentWorker = outer;
}

void TThread::Run() {
    currentWorker = this;
    Execute();
    currentWorker = nullptr;
    running.fetch_sub(1);
}

void TThread::RequestStop() {
    {
        std::lock_guard<std::mutex> lock(handoverMutex);
        stopAsked_ = true;
        AnswerWaitingOf(this);
    }
    stop_.Raise();
    handoverDone.notify_all();
}

void TThread::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

int TThread::RunningCount() {
    return running.load();
}

void TThread::SynchronizeStep(void (*call)(void*), void* step) {
    TThread* self = currentWorker;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        call(step);
        return;
    }
    // A queued call waited for from the window thread itself would hang, hence the check above.
    Handover handover;
    handover.call = call;
    handover.step = step;
    handover.owner = self;
    std::unique_lock<std::mutex> lock(handoverMutex);
    if (self != nullptr && self->stopAsked_) {
        return;  // the owner is closing: nothing more is asked of the window
    }
    if (releaseRegisteredFor != app) {
        qAddPostRoutine(ReleaseUndelivered);
        releaseRegisteredFor = app;
    }
    (lastWaiting != nullptr ? lastWaiting->next : firstWaiting) = &handover;
    lastWaiting = &handover;
    // The wake-up carries no data of ours; Qt allocates its call object and event, nothing else.
    QMetaObject::invokeMethod(
        app, [] { RunOldestHandover(); }, Qt::QueuedConnection);
    handoverDone.wait(lock, [&handover] { return handover.done; });
}

}  // namespace platform
