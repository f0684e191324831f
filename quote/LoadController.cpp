#include "quote/LoadController.h"

namespace quote {

LoadController::~LoadController() {
    StopAndJoin();
}

bool LoadController::Start(std::unique_ptr<LoadWorker> worker) {
    if (Running()) {
        return false;
    }
    Join();
    worker_ = std::move(worker);
    worker_->Begin();
    worker_->Start();
    return true;
}

bool LoadController::Running() const {
    return worker_ != nullptr && !worker_->WindowStepsEnded();
}

void LoadController::StopAndJoin() {
    if (worker_ != nullptr) {
        worker_->RequestStop();
        Join();
    }
}

void LoadController::Join() {
    if (worker_ != nullptr) {
        worker_->Join();
        worker_.reset();
    }
}

}  // namespace quote
