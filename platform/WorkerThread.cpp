#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>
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

}  // namespace

TThread::TThread() : posted_(std::make_shared<PostedSteps>()) {}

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
    // The wake-up carries no data of ours but the shared steps; it runs the oldest step.
    QMetaObject::invokeMethod(
        app, [posted = posted_] { RunOldest(posted); }, Qt::QueuedConnection);
}

}  // namespace platform
