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

bool OpenConnections::Stalled(const Connection& connection, qint64 nowMs) {
    return connection.phase == Connection::Phase::Writing &&
           nowMs - connection.progressMs >= kMinIdleAgeMs;
}

OpenConnections::Room OpenConnections::makeRoom(const PeerAddress& peer, qint64 nowMs) {
    const PeerAddress network = peer.prefix();
    if (fromClient(peer) >= limits_.perClient) {
        Connection* spare = toClose(&network, nowMs);
        if (spare == nullptr) {
            return Room::ClientFull;
        }
        close(*spare);
    }
    if (static_cast<int>(count_) >= limits_.total) {
        Connection* spare = toClose(nullptr, nowMs);
        if (spare == nullptr) {
            return Room::AllFull;
        }
        close(*spare);
    }
    return Room::Made;
}

int OpenConnections::fromClient(const PeerAddress& peer) const {
    const auto client = perClient_.find(peer.prefix());
    return client == perClient_.end() ? 0 : client->second;
}

Connection& OpenConnections::add(int fd, const PeerAddress& peer, qint64 nowMs) {
    if (free_.empty()) {
        // Records come in blocks: after a burst, those kept for reuse lie together, instead of
        // each holding a page of memory of its own among what the burst freed.
        blocks_.push_back(std::make_unique<Connection[]>(kConnectionRecordsPerBlock));
        for (qsizetype i = kConnectionRecordsPerBlock - 1; i >= 0; --i) {
            free_.push_back(&blocks_.back()[i]);
        }
    }
    Connection& connection = *free_.back();
    free_.pop_back();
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
    byFd_[static_cast<std::size_t>(fd)] = &connection;
    ++perClient_[peer.prefix()];
    ++count_;
    return connection;
}

Connection* OpenConnections::find(int fd) const {
    return fd >= 0 && static_cast<std::size_t>(fd) < byFd_.size()
               ? byFd_[static_cast<std::size_t>(fd)]
               : nullptr;
}

void OpenConnections::hold(Connection& connection) {
    release(connection);
    if (connection.out.isEmpty()) {
        return;
    }
    connection.heldBuffer = connection.out.constData();
    Buffer& buffer = buffers_[connection.heldBuffer];
    if (buffer.users++ == 0) {
        buffer.bytes = connection.out.capacity();
        held_ += buffer.bytes;
    }
}

void OpenConnections::release(Connection& connection) {
    if (connection.heldBuffer == nullptr) {
        return;
    }
    const auto buffer = buffers_.find(connection.heldBuffer);
    connection.heldBuffer = nullptr;
    if (buffer != buffers_.end() && --buffer->second.users <= 0) {
        held_ -= buffer->second.bytes;
        buffers_.erase(buffer);
    }
}

int OpenConnections::shedWriters(qint64 limit, const Connection* keep) {
    int closed = 0;
    while (held_ > limit) {
        // Closing a writer alone with its answer frees that answer; one of several frees nothing.
        Connection* slowest = nullptr;
        bool slowestAlone = false;
        for (Connection* open = oldest_; open != nullptr; open = open->newer) {
            if (open == keep || open->heldBuffer == nullptr ||
                open->phase != Connection::Phase::Writing) {
                continue;
            }
            const bool alone = buffers_[open->heldBuffer].users == 1;
            if (slowest == nullptr || (alone && !slowestAlone) ||
                (alone == slowestAlone && open->progressMs < slowest->progressMs)) {
                slowest = open;
                slowestAlone = alone;
            }
        }
        if (slowest == nullptr) {
            break;
        }
        close(*slowest);
        ++closed;
    }
    return closed;
}

void OpenConnections::close(Connection& connection) {
    (connection.older != nullptr ? connection.older->newer : oldest_) = connection.newer;
    (connection.newer != nullptr ? connection.newer->older : newest_) = connection.older;
    if (const auto client = perClient_.find(connection.peer.prefix());
        client != perClient_.end() && --client->second <= 0) {
        perClient_.erase(client);
    }
    --count_;
    release(connection);
    const int fd = connection.fd;
    ::close(fd);
    byFd_[static_cast<std::size_t>(fd)] = nullptr;
    // A record to reuse keeps none of the old connection's bytes.
    connection = Connection{};
    free_.push_back(&connection);
    if (count_ == 0 && blocks_.size() > 1) {
        // Every record is free again: the blocks a burst added go back.
        blocks_.resize(1);
        free_.clear();
        for (qsizetype i = kConnectionRecordsPerBlock - 1; i >= 0; --i) {
            free_.push_back(&blocks_.front()[i]);
        }
    }
}

Connection* OpenConnections::oldestWhere(const PeerAddress* network, qint64 nowMs,
                                         bool (*test)(const Connection&, qint64)) const {
    for (Connection* open = oldest_; open != nullptr; open = open->newer) {
        if ((network == nullptr || open->peer.prefix() == *network) && test(*open, nowMs)) {
            return open;
        }
    }
    return nullptr;
}

Connection* OpenConnections::toClose(const PeerAddress* network, qint64 nowMs) const {
    Connection* stalled = oldestWhere(network, nowMs, Stalled);
    return stalled != nullptr ? stalled : oldestWhere(network, nowMs, Idle);
}

}  // namespace quotesite
