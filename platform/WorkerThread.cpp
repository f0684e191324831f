#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {
namespace {
std::atomic<int> running{0};

// A step handed to the window thread. It lives on the waiting worker's stack.
struct Handover {
    void (*call)(void*) = nullptr;
    void* step = nullptr;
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

void RunOldestHandover() {
    Handover* handover = nullptr;
    {
        std::lock_guard<std::mutex> lock(handoverMutex);
        handover = TakeFirstWaiting();
    }
    if (handover == nullptr) {
        return;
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
    Handover handover;
    handover.call = call;
    handover.step = step;
    std::unique_lock<std::mutex> lock(handoverMutex);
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
