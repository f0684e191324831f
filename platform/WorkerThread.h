#pragma once

#include <type_traits>
#include <utility>

namespace platform {

// A worker thread that runs Execute() once and then deletes itself. Create it with new and
// call Start(); the creator keeps no reference. Steps that touch the window run on the window
// thread through Synchronize(), which waits for them.
class TThread {
  public:
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    // Starts Execute() on a thread of its own. Call once, right after construction.
    void Start();

    // Worker threads started and not yet finished, process-wide.
    static int RunningCount();

    // Runs fn on the window thread (the thread of the Qt application object) and waits for it.
    // Called on the window thread itself, or with no application object, fn runs inline.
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
};

}  // namespace platform
