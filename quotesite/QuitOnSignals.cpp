/*
 * Turns termination signals into a normal quit: the handler writes one byte to a socket pair, and
 * a notifier in the event loop reads it and calls quit().
 */
#include "quotesite/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace quotesite {

namespace {

int g_signalWriteFd = -1;

// Only async-signal-safe work here: wake the event loop through a socket pair.
void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalWriteFd, &byte, 1);
}

}  // namespace

bool QuitOnTerminationSignals(QObject* parent) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return false;
    }
    // Set before sigaction() so that the handler already has a valid descriptor when the first
    // signal comes.
    g_signalWriteFd = fds[0];
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [notifier] {
        char byte = 0;
        // Takes the byte out, or the notifier would keep firing.
        [[maybe_unused]] const ssize_t got = ::read(static_cast<int>(notifier->socket()), &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Restarts interruptible system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGTERM, &action, nullptr) == 0;
}

}  // namespace quotesite
