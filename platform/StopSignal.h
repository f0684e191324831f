#pragma once

// A request to stop a worker that its blocking waits can see: a connect, a receive or a pause
// polling the wake descriptor returns at once when the request is raised, so an owner can end
// a stalled load without waiting for a time limit.
#include <atomic>

namespace platform {

class StopSignal {
  public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Raise();
    bool Raised() const;
    // Readable for ever once raised; -1 only if the descriptor could not be made.
    int WakeFd() const { return fd_; }
    // Pauses for milliseconds; false, at once, when the stop is or becomes raised.
    bool Sleep(int milliseconds) const;

  private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};  // Raised() asks this, not the descriptor
};

}  // namespace platform
