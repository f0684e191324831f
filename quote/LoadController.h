#pragma once

#include <functional>
#include <memory>

#include "platform/WorkerThread.h"

// The owner of a tab's loads: it starts each load's worker, knows whether a load runs, and on
// close asks the load to stop and joins it, so no load outlives the window.
namespace quote {

// A load's worker. Its last window step, the one that enables the tab's button again, also
// marks the load ended, so that "a load runs" turns false together with the button.
class LoadWorker : public platform::TThread {
  public:
    // Window thread, before the worker's thread starts: the load takes what it needs of its tab
    // (the portfolio's name, the state of its controls) and gets the tab ready.
    virtual void Begin() {}
    // Begin, then the whole load on this thread (the headless listing).
    void RunHere() {
        Begin();
        RunInline();
    }
    // Window thread (or the thread running the load inline).
    bool WindowStepsEnded() const { return windowStepsEnded_; }
    // Called by the load's steps inside its last window step.
    void EndWindowSteps() { windowStepsEnded_ = true; }
    // Hands a step to the window thread and goes on (see TThread::Post).
    void PostToWindow(std::function<void()> step) { Post(std::move(step)); }

  private:
    bool windowStepsEnded_ = false;
};

class LoadController {
  public:
    LoadController() = default;
    LoadController(const LoadController&) = delete;
    LoadController& operator=(const LoadController&) = delete;
    ~LoadController();

    // Window thread. Starts the worker unless a load runs; false (and the worker dropped
    // unstarted) when one does. A worker whose window steps have ended is joined first: it is
    // only returning.
    bool Start(std::unique_ptr<LoadWorker> worker);
    // Window thread. From Start until the load's last window step.
    bool Running() const;
    // Window thread. Asks the load to stop (a blocked connect, receive or pause ends at once, a
    // pending window step is answered) and joins it.
    void StopAndJoin();
    // Waits until the load's thread has ended, without asking it to stop. Not on the window
    // thread while the load still has window steps to run.
    void Join();

  private:
    std::unique_ptr<LoadWorker> worker_;
};

}  // namespace quote
