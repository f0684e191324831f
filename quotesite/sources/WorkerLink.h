#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace quotesite {

// Hands the result of work done on a worker thread back to its owner's thread, or drops it when
// the owner is gone by then. The owner keeps one link, calls cut() in its destructor, and gives
// each worker a copy of share().
class WorkerLink {
  public:
    explicit WorkerLink(QObject* owner) : state_(std::make_shared<State>()) {
        state_->owner = owner;
    }
    ~WorkerLink() { cut(); }
    WorkerLink(const WorkerLink&) = delete;
    WorkerLink& operator=(const WorkerLink&) = delete;

    struct State {
        std::mutex mutex;
        QObject* owner = nullptr;
        // Set when the owner goes: long work checks it now and then and stops early, so that
        // the program's end never waits for a result nobody will take.
        std::atomic<bool> abandoned{false};

        // Runs done on the owner's thread later, unless the owner is gone.
        template <typename Done>
        void post(Done&& done) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (owner != nullptr) {
                QMetaObject::invokeMethod(owner, std::forward<Done>(done), Qt::QueuedConnection);
            }
        }
    };

    std::shared_ptr<State> share() const { return state_; }
    void cut() {
        state_->abandoned = true;
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->owner = nullptr;
    }

  private:
    std::shared_ptr<State> state_;
};

}  // namespace quotesite
