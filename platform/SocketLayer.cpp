#include "platform/SocketLayer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::atomic<int> startCount{0};
constexpr int kSendWaitMs = 10000;  // a send that the socket does not take in this time fails

bool Started() {
    return startCount.load() > 0;
}

// Waits for events on the socket or for the stop; 1 when the socket is ready, 0 on time-out,
// -1 when stopped or on error.
int WaitFor(SocketHandle socket, short events, int timeoutMs, const StopSignal* stop) {
    pollfd waitFor[2] = {{socket, events, 0}, {stop != nullptr ? stop->WakeFd() : -1, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(waitFor, stop != nullptr ? 2 : 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0 || (waitFor[1].revents & POLLIN) != 0) {
        return -1;
    }
    return ready > 0 ? 1 : 0;
}

sockaddr_in ToSockaddr(const SocketAddress& address) {
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = address.portNetworkOrder;
    std::memcpy(&out.sin_addr, address.address, sizeof(address.address));
    return out;
}

}  // namespace

bool StartSocketLayer() {
    startCount.fetch_add(1);
    return true;
}

void ReleaseSocketLayer() {
    int current = startCount.load();
    while (current > 0 && !startCount.compare_exchange_weak(current, current - 1)) {
    }
}

int SocketLayerStartCount() {
    return startCount.load();
}

namespace {

std::mutex lookupMutex;
HostLookup& ReplacedLookup() {
    static HostLookup lookup;
    return lookup;
}

bool SystemLookup(const std::string& host, std::uint8_t (&address)[4]) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    std::memcpy(address, &in->sin_addr, sizeof(address));
    ::freeaddrinfo(found);
    return true;
}

}  // namespace

HostLookup SetHostLookup(HostLookup lookup) {
    std::lock_guard<std::mutex> lock(lookupMutex);
    HostLookup before = std::move(ReplacedLookup());
    ReplacedLookup() = std::move(lookup);
    return before;
}

bool LookupHostIpv4(const std::string& host, std::uint8_t (&address)[4]) {
    if (!Started() || host.empty()) {
        return false;
    }
    HostLookup replaced;
    {
        std::lock_guard<std::mutex> lock(lookupMutex);
        replaced = ReplacedLookup();
    }
    return replaced ? replaced(host, address) : SystemLookup(host, address);
}

SocketHandle OpenStreamSocket() {
    if (!Started()) {
        return kInvalidSocket;
    }
    // Non-blocking from the start: every wait on it is a poll that also sees a stop.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

int ConnectSocket(SocketHandle socket, const SocketAddress& address, int timeoutMs,
                  const StopSignal* stop) {
    const int begun = BeginConnect(socket, address);
    return begun == 1 ? AwaitConnect(socket, timeoutMs, stop) : begun;
}

int BeginConnect(SocketHandle socket, const SocketAddress& address) {
    if (!Started() || socket == kInvalidSocket) {
        return -1;
    }
    const sockaddr_in target = ToSockaddr(address);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) == 0) {
        return 0;
    }
    return errno == EINPROGRESS ? 1 : -1;
}

int AwaitConnect(SocketHandle socket, int timeoutMs, const StopSignal* stop) {
    if (!Started() || socket == kInvalidSocket || WaitFor(socket, POLLOUT, timeoutMs, stop) != 1) {
        return -1;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? 0 : -1;
}

SendNow SendWithoutWaiting(SocketHandle socket, const char* data, long length) {
    if (!Started() || socket == kInvalidSocket) {
        return {SendNow::State::Failed, 0};
    }
    long sent;
    do {
        sent = ::send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0) {
        return {SendNow::State::Taken, sent};
    }
    switch (errno) {
        case EAGAIN:  // a send on a socket still connecting would wait for the connect
            return {SendNow::State::Connecting, 0};
        // A connection that was made and has broken since.
        case ECONNRESET:
        case EPIPE:
            return {SendNow::State::Failed, 0};
        default:  // the error a failed connect leaves on its socket (refused, unreachable, ...)
            return {SendNow::State::ConnectFailed, 0};
    }
}

long SendBytes(SocketHandle socket, const char* data, long length) {
    if (!Started() || socket == kInvalidSocket) {
        return -1;
    }
    // A request fits a fresh socket's buffer: the first send takes it whole. Should it not, the
    // rest goes as the socket takes it, within the send time limit.
    long sent = 0;
    while (sent < length) {
        const long n =
            ::send(socket, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        const bool retry =
            n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                         WaitFor(socket, POLLOUT, kSendWaitMs, nullptr) == 1));
        if (!retry) {
            return sent > 0 ? sent : -1;
        }
    }
    return sent;
}

long ReceiveBytes(SocketHandle socket, char* buffer, long capacity, int idleTimeoutMs,
                  const StopSignal* stop) {
    if (!Started() || socket == kInvalidSocket) {
        return -1;
    }
    if (stop != nullptr && stop->Raised()) {
        return -1;
    }
    // The socket never blocks: what has come is taken at once, and only an empty socket waits.
    bool waited = false;
    while (true) {
        const long received = ::recv(socket, buffer, static_cast<size_t>(capacity), 0);
        if (received >= 0) {
            return received;
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || waited ||
            WaitFor(socket, POLLIN, idleTimeoutMs, stop) != 1) {
            return -1;
        }
        waited = true;
    }
}

void CloseSocket(SocketHandle socket) {
    if (socket != kInvalidSocket) {
        ::close(socket);
    }
}

}  // namespace platform
