#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/StopSignal.h"

namespace platform {

// The steps a worker hands to the window thread, first in first out; shared with the queued
// calls that run them, so a step can outlive its worker without reaching it.
struct PostedSteps;

// A worker that runs Execute() once, owned by whoever started it (a tab's load controller, a
// test): the owner can ask it to stop and joins it; it never deletes itself. Steps that touch
// the window are posted to the window thread with Post(), which never waits for them.
class TThread {
  public:
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Joins a worker still running. Owners join before a derived worker goes, as Execute()
    // belongs to it.
    virtual ~TThread();

    // Starts Execute() on a thread of its own. Call once.
    void Start();
    // Runs Execute() on the calling thread, its window steps inline (the headless listing).
    void RunInline();
    // Asks Execute() to end soon: its blocking waits on Stop() wake at once, and no step it
    // posted and the window has not yet run is run. Call on the window thread.
    void RequestStop();
    // Waits until Execute() has returned. Not on the worker itself.
    void Join();

    const StopSignal& Stop() const { return stop_; }

    // Worker threads started and not yet finished, process-wide.
    static int RunningCount();

  protected:
    TThread();
    virtual void Execute() = 0;

    // Hands step to the window thread (the thread of the Qt application object) and goes on at
    // once: the window runs the steps in the order they were posted, each a queued call, unless
    // the owner asked the worker to stop meanwhile. A step owns what it needs (values, moved in);
    // it may refer to what lives as long as the window. Run inline, or with no application
    // object, the step runs at once.
    void Post(std::function<void()> step);

  private:
    void Run();

    std::thread thread_;
    StopSignal stop_;
    bool inline_ = false;
    std::shared_ptr<PostedSteps> posted_;
};

}  // namespace platform
