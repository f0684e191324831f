#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace platform {
namespace {

int signalWriteFd = -1;

// Only async-signal-safe work here: wake the event loop through the socket pair.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
}

}  // namespace

bool OnTerminationSignals(QObject* parent, std::initializer_list<int> signalNumbers,
                          std::function<void()> action) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return false;
    }
    signalWriteFd = fds[0];
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, parent);
    QObject::connect(
        notifier, &QSocketNotifier::activated, parent, [notifier, action = std::move(action)] {
            char bytes[16];
            while (::read(static_cast<int>(notifier->socket()), bytes, sizeof bytes) > 0) {
            }
            action();
        });
    struct sigaction handler {};
    handler.sa_handler = OnSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (const int number : signalNumbers) {
        if (::sigaction(number, &handler, nullptr) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
