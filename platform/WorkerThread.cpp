#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <thread>

namespace platform {
namespace {
std::atomic<int> running{0};
}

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
    // A blocking queued call made from the window thread itself would hang, hence the check above.
    QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

}  // namespace platform
