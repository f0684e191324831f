#include "quotesite/http/OpenConnections.h"

#include "quotesite/SiteConstants.h"

#include <unistd.h>

namespace quotesite {

OpenConnections::OpenConnections(ConnectionLimits limits) : limits_(limits) {}

OpenConnections::~OpenConnections() {
    while (oldest_ != nullptr) {
        close(*oldest_);
    }
}

bool OpenConnections::Idle(const Connection& connection, qint64 nowMs) {
    return connection.phase == Connection::Phase::Lingering ||
           (connection.phase == Connection::Phase::Reading &&
            nowMs - connection.openedMs >= kMinIdleAgeMs);
}

bool OpenConnections::makeRoom(const PeerAddress& peer, qint64 nowMs) {
    const auto client = perClient_.find(peer);
    if (client != perClient_.end() && client->second >= limits_.perClient) {
        Connection* idle = oldestIdle(&peer, nowMs);
        if (idle == nullptr) {
            return false;
        }
        close(*idle);
    }
    if (static_cast<int>(count_) >= limits_.total) {
        Connection* idle = oldestIdle(nullptr, nowMs);
        if (idle == nullptr) {
            return false;
        }
        close(*idle);
    }
    return true;
}

Connection& OpenConnections::add(int fd, const PeerAddress& peer, qint64 nowMs) {
    std::unique_ptr<Connection> record;
    if (spare_.empty()) {
        record = std::make_unique<Connection>();
    } else {
        record = std::move(spare_.back());
        spare_.pop_back();
    }
    Connection& connection = *record;
    connection.fd = fd;
    connection.serial = nextSerial_++;
    connection.peer = peer;
    connection.openedMs = nowMs;
    connection.deadlineMs = nowMs + kIdleTimeoutMs;
    connection.older = newest_;
    (newest_ != nullptr ? newest_->newer : oldest_) = &connection;
    newest_ = &connection;
    if (static_cast<std::size_t>(fd) >= byFd_.size()) {
        byFd_.resize(static_cast<std::size_t>(fd) + 1);
    }
    byFd_[static_cast<std::size_t>(fd)] = std::move(record);
    ++perClient_[peer];
    ++count_;
    return connection;
}

Connection* OpenConnections::find(int fd) const {
    return fd >= 0 && static_cast<std::size_t>(fd) < byFd_.size()
               ? byFd_[static_cast<std::size_t>(fd)].get()
               : nullptr;
}

void OpenConnections::close(Connection& connection) {
    (connection.older != nullptr ? connection.older->newer : oldest_) = connection.newer;
    (connection.newer != nullptr ? connection.newer->older : newest_) = connection.older;
    if (const auto client = perClient_.find(connection.peer);
        client != perClient_.end() && --client->second <= 0) {
        perClient_.erase(client);
    }
    --count_;
    const int fd = connection.fd;
    ::close(fd);
    std::unique_ptr<Connection> record = std::move(byFd_[static_cast<std::size_t>(fd)]);
    if (spare_.size() < kSpareConnectionRecords) {
        // A record to reuse keeps none of the old connection's bytes.
        *record = Connection{};
        spare_.push_back(std::move(record));
    }
}

Connection* OpenConnections::oldestIdle(const PeerAddress* peer, qint64 nowMs) const {
    for (Connection* open = oldest_; open != nullptr; open = open->newer) {
        if ((peer == nullptr || open->peer == *peer) && Idle(*open, nowMs)) {
            return open;
        }
    }
    return nullptr;
}

}  // namespace quotesite
