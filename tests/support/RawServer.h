#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small TCP server on 127.0.0.1 for exact-byte exchanges: on a thread of its own it answers
// each connection, one at a time, with a scripted reply and records the request bytes.
namespace testsupport {

struct RawReply {
    std::string bytes;        // sent once the request has arrived (or at once, see below)
    int stallMs = 0;          // then keeps the connection open this long before ending it
    bool reset = false;       // ends the connection with a reset instead of an orderly close
    bool readRequest = true;  // waits for the request (up to a blank line) before answering
};

struct RawServerOptions {
    RawServerOptions(std::vector<RawReply> scripted = {}) : replies(std::move(scripted)) {}

    // Connection i gets replies[i]; connections beyond the list get the last entry (or an
    // empty reply when the list is empty).
    std::vector<RawReply> replies;
    // When set, chooses the reply from the connection's index (from 0) and its request bytes;
    // the replies list is then not used.
    std::function<RawReply(int index, const std::string& request)> responder;
    // For this long after start nobody listens on the port, so connects are refused.
    int refuseForMs = 0;
    // After this many connections the listener stops and later connects are refused (< 0: never).
    int acceptLimit = -1;
    // When > 0, each reply's bytes after its first trickleAfter go out one at a time, this many
    // milliseconds apart (a server that trickles).
    int trickleMs = 0;
    std::size_t trickleAfter = 0;
};

class RawServer {
  public:
    explicit RawServer(RawServerOptions options);
    // A server that gives every connection the same reply.
    explicit RawServer(RawReply reply);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Request bytes received, one entry per connection, in order of acceptance.
    std::vector<std::string> requests() const;
    int connections() const;
    // Stalled connections that the client closed before the stall ran out (counted once the
    // server has closed its end as well).
    int clientHangUps() const;
    // Stops accepting and ends any stalled connection; called by the destructor.
    void stop();

  private:
    void Serve();
    void Answer(int connection, int index);
    RawReply ReplyFor(int index, const std::string& request) const;
    bool WaitOrStop(int ms);                              // false when stop() was called meanwhile
    bool StallUntilClientLeaves(int connection, int ms);  // true when the client closed first

    RawServerOptions options_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    int clientHangUps_ = 0;
    std::thread thread_;
};

// A loopback port with nothing listening on it (connects are refused) while the object lives.
class ClosedPort {
  public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// An HTTP-like page of exactly `length` bytes (a status line, then filler), for size cases.
std::string PageOfLength(int length);

}  // namespace testsupport
