#include "platform/StopSignal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void StopSignal::Raise() {
    raised_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

bool StopSignal::Raised() const {
    return raised_.load();
}

bool StopSignal::Sleep(int milliseconds) const {
    pollfd waitFor{fd_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waitFor, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    return ready == 0;
}

}  // namespace platform
