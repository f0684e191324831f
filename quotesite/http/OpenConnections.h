#pragma once

#include "quotesite/http/PeerAddress.h"

#include <QByteArray>

#include <memory>
#include <unordered_map>
#include <vector>

namespace quotesite {

// Caps on open client connections.
struct ConnectionLimits {
    int total = 0;
    int perClient = 0;
};

// One client connection: its descriptor, where its one exchange stands, and what is left to
// write. Plain data; the server moves it from phase to phase.
struct Connection {
    enum class Phase {
        Reading,    // the request head has not come whole
        Waiting,    // the request is read; the source's figures are awaited
        Writing,    // the answer is going out; the connection closes once it is out
        Lingering,  // a refusal is out and our side shut; reading until the client closes
    };

    int fd = -1;
    quint64 serial = 0;  // tells this connection from a later one on the same descriptor
    PeerAddress peer;
    qint64 openedMs = 0;
    qint64 deadlineMs = 0;  // when the current phase has lasted too long
    Phase phase = Phase::Reading;
    bool sawBytes = false;
    bool http10 = false;
    bool headOnly = false;          // HEAD: the answer goes out without its body
    bool lingerAfterWrite = false;  // a refusal: shut our side and read on once it is out
    bool registered = false;        // in the epoll set
    unsigned watched = 0;           // the events asked of it
    QByteArray head;                // a head that came in pieces
    QByteArray out;                 // the answer, and how much of it is written
    qsizetype written = 0;

    Connection* older = nullptr;
    Connection* newer = nullptr;
};

// The connections open at a time, oldest first, under caps in all and per client address: at a
// cap the oldest idle connection (of that client, or of anyone) is closed to make room, and when
// none is idle the new one is not taken. The table owns the descriptors it holds.
class OpenConnections {
  public:
    explicit OpenConnections(ConnectionLimits limits);
    ~OpenConnections();
    OpenConnections(const OpenConnections&) = delete;
    OpenConnections& operator=(const OpenConnections&) = delete;

    // Idle: holds a descriptor for nothing under way (a refusal's linger, or a head that has not
    // come whole after its first moments, so a burst of real clients does not close its own).
    static bool Idle(const Connection& connection, qint64 nowMs);

    // Makes room for one more connection from peer; false when none can be closed.
    bool makeRoom(const PeerAddress& peer, qint64 nowMs);
    Connection& add(int fd, const PeerAddress& peer, qint64 nowMs);
    Connection* find(int fd) const;
    // Closes the connection's descriptor and forgets it.
    void close(Connection& connection);

    Connection* oldest() const { return oldest_; }
    std::size_t size() const { return count_; }

  private:
    Connection* oldestIdle(const PeerAddress* peer, qint64 nowMs) const;

    ConnectionLimits limits_;
    std::vector<std::unique_ptr<Connection>> byFd_;
    std::vector<std::unique_ptr<Connection>> spare_;  // records to reuse
    std::unordered_map<PeerAddress, int, PeerAddressHash> perClient_;
    Connection* oldest_ = nullptr;
    Connection* newest_ = nullptr;
    std::size_t count_ = 0;
    quint64 nextSerial_ = 1;
};

}  // namespace quotesite
