#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <utility>
#include <vector>

namespace platform {
namespace {

std::atomic<int> signalWriteFd{-1};

// Only async-signal-safe work here: wake the event loop through the socket pair.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd.load(), &byte, 1);
}

// The read end's notifier, which owns the bridge: when its parent goes, the handlers it installed
// give way to those before them and both ends of the socket pair are closed.
class SignalBridge final : public QSocketNotifier {
  public:
    SignalBridge(int readFd, int writeFd, QObject* parent)
        : QSocketNotifier(readFd, QSocketNotifier::Read, parent), writeFd_(writeFd) {}
    ~SignalBridge() override {
        for (const auto& [number, before] : replaced_) {
            ::sigaction(number, &before, nullptr);
        }
        signalWriteFd.store(-1);
        setEnabled(false);
        ::close(static_cast<int>(socket()));
        ::close(writeFd_);
    }
    SignalBridge(const SignalBridge&) = delete;
    SignalBridge& operator=(const SignalBridge&) = delete;

    bool Install(int number, const struct sigaction& handler) {
        struct sigaction before {};
        if (::sigaction(number, &handler, &before) != 0) {
            return false;
        }
        replaced_.emplace_back(number, before);
        return true;
    }

  private:
    int writeFd_;
    std::vector<std::pair<int, struct sigaction>> replaced_;
};

}  // namespace

bool OnTerminationSignals(QObject* parent, std::initializer_list<int> signalNumbers,
                          std::function<void()> action) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return false;
    }
    auto* bridge = new SignalBridge(fds[1], fds[0], parent);
    signalWriteFd.store(fds[0]);
    QObject::connect(
        bridge, &QSocketNotifier::activated, parent, [bridge, action = std::move(action)] {
            char bytes[16];
            while (::read(static_cast<int>(bridge->socket()), bytes, sizeof bytes) > 0) {
            }
            action();
        });
    struct sigaction handler {};
    handler.sa_handler = OnSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (const int number : signalNumbers) {
        if (!bridge->Install(number, handler)) {
            delete bridge;  // puts back the handlers it had installed and closes the pair
            return false;
        }
    }
    return true;
}

}  // namespace platform
