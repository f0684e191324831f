#pragma once

#include <thread>
#include <type_traits>
#include <utility>

#include "platform/StopSignal.h"

namespace platform {

// A worker that runs Execute() once, owned by whoever started it (a tab's load controller, a
// test): the owner can ask it to stop and joins it; it never deletes itself. Steps that touch
// the window run on the window thread through Synchronize(), which waits for them.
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
    // Asks Execute() to end soon: its blocking waits on Stop() wake at once, its pending window
    // step is answered without running, and later ones are not run. Call on the window thread.
    void RequestStop();
    // Waits until Execute() has returned. Not on the worker itself.
    void Join();

    const StopSignal& Stop() const { return stop_; }

    // Worker threads started and not yet finished, process-wide.
    static int RunningCount();

    // Runs fn on the window thread (the thread of the Qt application object) and waits for it.
    // Called on the window thread itself, or with no application object, fn runs inline. A
    // worker asked to stop runs no more steps: the window may be going.
    // The step is called through a plain pointer, so a hand-over allocates nothing for it.
    template <typename Fn>
    static void Synchronize(Fn&& fn) {
        using Step = std::remove_reference_t<Fn>;
        SynchronizeStep([](void* step) { (*static_cast<Step*>(step))(); },
                        const_cast<void*>(static_cast<const void*>(&fn)));
    }

  protected:
    TThread() = default;
    virtual void Execute() = 0;

  private:
    void Run();
    static void SynchronizeStep(void (*call)(void*), void* step);

    std::thread thread_;
    StopSignal stop_;
    bool stopAsked_ = false;  // under the hand-over mutex
};

}  // namespace platform
