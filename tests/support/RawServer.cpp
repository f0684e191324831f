#include "support/RawServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace testsupport {
namespace {

constexpr int kRequestWaitMs = 5000;  // bound on waiting for a request that never comes
constexpr int kPollSliceMs = 50;

// A socket bound to an ephemeral loopback port, not yet listening (so connects are refused).
int BoundLoopbackSocket(std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool RequestComplete(const std::string& bytes) {
    return bytes.find("\n\n") != std::string::npos || bytes.find("\r\n\r\n") != std::string::npos;
}

void SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;  // the client went away: what it did not read is its business
        }
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

RawServer::RawServer(RawReply reply) : RawServer(RawServerOptions{{std::move(reply)}}) {}

RawServer::RawServer(RawServerOptions options) : options_(std::move(options)) {
    listenFd_ = BoundLoopbackSocket(port_);
    ::pipe2(wakeFds_, O_CLOEXEC);
    if (options_.refuseForMs <= 0) {
        ::listen(listenFd_, 16);
    }
    thread_ = std::thread([this] { Serve(); });
}

RawServer::~RawServer() {
    stop();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
}

void RawServer::stop() {
    if (thread_.joinable()) {
        const char wake = 1;
        (void)!::write(wakeFds_[1], &wake, 1);
        thread_.join();
    }
}

std::vector<std::string> RawServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

int RawServer::clientHangUps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clientHangUps_;
}

int RawServer::connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(requests_.size());
}

bool RawServer::WaitOrStop(int ms) {
    pollfd wake{wakeFds_[0], POLLIN, 0};
    return ::poll(&wake, 1, ms) == 0;
}

bool RawServer::StallUntilClientLeaves(int connection, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd waits[2] = {{connection, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(waits, 2, static_cast<int>(left.count())) <= 0 ||
            (waits[1].revents & POLLIN) != 0) {
            return false;
        }
        char scratch[4096];
        if (::recv(connection, scratch, sizeof(scratch), 0) <= 0) {
            return true;
        }
    }
}

void RawServer::Serve() {
    if (options_.refuseForMs > 0) {
        if (!WaitOrStop(options_.refuseForMs)) {
            return;
        }
        ::listen(listenFd_, 16);
    }
    int accepted = 0;
    while (options_.acceptLimit < 0 || accepted < options_.acceptLimit) {
        pollfd waits[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) {
            return;
        }
        const int connection = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        const int index = accepted++;
        if (accepted == options_.acceptLimit) {
            // Stop listening before this answer ends, so the client's next connect is refused.
            ::shutdown(listenFd_, SHUT_RD);
        }
        Answer(connection, index);
    }
}

RawReply RawServer::ReplyFor(int index, const std::string& request) const {
    if (options_.responder) {
        return options_.responder(index, request);
    }
    if (options_.replies.empty()) {
        return {};
    }
    return options_.replies[std::min<std::size_t>(static_cast<std::size_t>(index),
                                                  options_.replies.size() - 1)];
}

void RawServer::Answer(int connection, int index) {
    std::string request;
    const bool readRequest = options_.responder || ReplyFor(index, {}).readRequest;
    if (readRequest) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestWaitMs);
        char chunk[4096];
        while (!RequestComplete(request) && std::chrono::steady_clock::now() < deadline) {
            pollfd waitFor{connection, POLLIN, 0};
            if (::poll(&waitFor, 1, kPollSliceMs) != 1) {
                continue;
            }
            const ssize_t n = ::recv(connection, chunk, sizeof(chunk), 0);
            if (n <= 0) {
                break;
            }
            request.append(chunk, static_cast<std::size_t>(n));
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    const RawReply reply = ReplyFor(index, request);
    if (options_.trickleMs <= 0) {
        SendAll(connection, reply.bytes);
    } else {
        const std::size_t first = std::min(options_.trickleAfter, reply.bytes.size());
        SendAll(connection, reply.bytes.substr(0, first));
        for (std::size_t at = first; at < reply.bytes.size(); ++at) {
            if (!WaitOrStop(options_.trickleMs) ||
                ::send(connection, reply.bytes.data() + at, 1, MSG_NOSIGNAL) != 1) {
                break;
            }
        }
    }
    const bool clientLeft = reply.stallMs > 0 && StallUntilClientLeaves(connection, reply.stallMs);
    if (reply.reset) {
        const linger abort{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    }
    ::close(connection);
    // Counted once this side is closed too, so a test that counts open descriptors after a
    // hang-up never finds this server's end of it still open.
    if (clientLeft) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++clientHangUps_;
    }
}

ClosedPort::ClosedPort() {
    fd_ = BoundLoopbackSocket(port_);
}

ClosedPort::~ClosedPort() {
    ::close(fd_);
}

std::string PageOfLength(int length) {
    std::string page = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
    if (static_cast<int>(page.size()) > length) {
        return std::string(static_cast<std::size_t>(length), 'x');
    }
    page.resize(static_cast<std::size_t>(length), 'x');
    return page;
}

}  // namespace testsupport
