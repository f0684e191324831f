#pragma once

#include "quotesite/http/PeerAddress.h"

#include <QByteArray>

#include <memory>
#include <unordered_map>
#include <vector>

namespace quotesite {

// Caps on open client connections: in all, and per client network (PeerAddress::prefix).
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
    qint64 writeStartedMs = 0;
    qint64 progressMs = 0;  // when the answer last moved (its first send counts)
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
    const char* heldBuffer = nullptr;  // out's bytes as the table counts them (none: not held)

    Connection* older = nullptr;
    Connection* newer = nullptr;
};

// The connections open at a time, oldest first, under caps in all and per client network: at a
// cap the oldest connection whose answer the client does not take is closed to make room, or
// else the oldest idle one (of that client, or of anyone), and when there is none the new one is
// not taken. The table owns the descriptors it holds.
class OpenConnections {
  public:
    explicit OpenConnections(ConnectionLimits limits);
    ~OpenConnections();
    OpenConnections(const OpenConnections&) = delete;
    OpenConnections& operator=(const OpenConnections&) = delete;

    // Idle: holds a descriptor for nothing under way (a refusal's linger, or a head that has not
    // come whole after its first moments, so a burst of real clients does not close its own).
    static bool Idle(const Connection& connection, qint64 nowMs);
    // Stalled: writing an answer of which the client has taken nothing for a moment, so it holds
    // a slot and the answer's memory for a reader that may never come.
    static bool Stalled(const Connection& connection, qint64 nowMs);

    // Whether there is room for one more connection, made by closing one where needed.
    enum class Room {
        Made,
        ClientFull,  // the client's network is at its cap, none of its connections spare
        AllFull,     // the cap in all is reached, no connection spare
    };
    Room makeRoom(const PeerAddress& peer, qint64 nowMs);
    Connection& add(int fd, const PeerAddress& peer, qint64 nowMs);
    Connection* find(int fd) const;
    // Closes the connection's descriptor and forgets it.
    void close(Connection& connection);

    Connection* oldest() const { return oldest_; }
    std::size_t size() const { return count_; }

    // Connections open from this client's network.
    int fromClient(const PeerAddress& peer) const;

    // Counts the memory of the connection's answer (connection.out), each buffer once however
    // many connections send it; release() when the connection lets it go.
    void hold(Connection& connection);
    void release(Connection& connection);
    qint64 heldBytes() const { return held_; }
    // While the answers hold more than limit, closes the writers whose clients took anything
    // last the longest ago, those alone in sending their answer first (never keep); returns how
    // many it closed.
    int shedWriters(qint64 limit, const Connection* keep);

  private:
    // The oldest connection (of the network, or of anyone) that the test picks out.
    Connection* oldestWhere(const PeerAddress* network, qint64 nowMs,
                            bool (*test)(const Connection&, qint64)) const;
    // The connection to close to make room: a stalled one first, else an idle one.
    Connection* toClose(const PeerAddress* network, qint64 nowMs) const;

    ConnectionLimits limits_;
    std::vector<Connection*> byFd_;
    std::vector<std::unique_ptr<Connection[]>> blocks_;  // every record, in use or free
    std::vector<Connection*> free_;
    std::unordered_map<PeerAddress, int, PeerAddressHash> perClient_;  // by network
    struct Buffer {
        int users = 0;
        qsizetype bytes = 0;
    };
    std::unordered_map<const char*, Buffer> buffers_;  // the answers being sent
    Connection* oldest_ = nullptr;
    Connection* newest_ = nullptr;
    std::size_t count_ = 0;
    qint64 held_ = 0;
    quint64 nextSerial_ = 1;
};

}  // namespace quotesite
