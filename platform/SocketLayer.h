#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/StopSignal.h"

// The socket layer of the quote loaders: POSIX sockets behind a start/release interface with a
// process-wide start count. While the count is 0, host resolution and every socket call fail,
// so a loader that released the layer cannot reach the network until it is started again. Code
// holds the layer through a SocketLayerLease, which releases what it started on every path.
namespace platform {

// The 16-byte IPv4 socket address: family, port in network byte order, address, zero padding.
struct SocketAddress {
    std::uint16_t family = 0;
    std::uint16_t portNetworkOrder = 0;
    std::uint8_t address[4] = {0, 0, 0, 0};
    std::uint8_t zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(SocketAddress) == 16);

inline constexpr std::uint16_t kAddressFamilyInet = 2;

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;

// Adds one to the start count. Returns false only if the layer cannot be started.
bool StartSocketLayer();
// Removes one from the start count; does nothing at 0.
void ReleaseSocketLayer();
int SocketLayerStartCount();

// One hold on the socket layer, taken by Start() and released once: when the lease ends, or
// earlier by Release(). A default lease holds nothing.
class SocketLayerLease {
  public:
    SocketLayerLease() = default;
    static SocketLayerLease Start() {
        SocketLayerLease lease;
        lease.held_ = StartSocketLayer();
        return lease;
    }
    ~SocketLayerLease() { Release(); }
    SocketLayerLease(SocketLayerLease&& other) noexcept : held_(other.held_) {
        other.held_ = false;
    }
    SocketLayerLease& operator=(SocketLayerLease&& other) noexcept {
        if (this != &other) {
            Release();
            held_ = other.held_;
            other.held_ = false;
        }
        return *this;
    }
    SocketLayerLease(const SocketLayerLease&) = delete;
    SocketLayerLease& operator=(const SocketLayerLease&) = delete;

    bool Held() const { return held_; }
    // Releases the hold and starts the layer again (a restart); false when the start fails.
    bool Renew() {
        Release();
        held_ = StartSocketLayer();
        return held_;
    }
    // Ends the hold before the lease itself ends; does nothing when nothing is held.
    void Release() {
        if (held_) {
            held_ = false;
            ReleaseSocketLayer();
        }
    }

  private:
    bool held_ = false;
};

// Looks up the first IPv4 address of a host name. Fails while the start count is 0.
bool LookupHostIpv4(const std::string& host, std::uint8_t (&address)[4]);

// The name service LookupHostIpv4 asks, replaceable so that tests can make a look-up fail (or
// succeed) without a name server; an empty function restores the system's. Returns the one in
// place before.
using HostLookup = std::function<bool(const std::string& host, std::uint8_t (&address)[4])>;
HostLookup SetHostLookup(HostLookup lookup);

// Each returns the failure value (-1 or kInvalidSocket) while the start count is 0.
SocketHandle OpenStreamSocket();
// 0 when connected, -1 when refused, unreachable, not connected within timeoutMs, or stopped.
int ConnectSocket(SocketHandle socket, const SocketAddress& address, int timeoutMs,
                  const StopSignal* stop = nullptr);
// The same in two halves, so that a caller can do other work while the connect goes on.
// BeginConnect never waits: 0 when connected at once, 1 while the connect is under way, -1 when
// it failed. AwaitConnect then waits for it: 0 when connected, -1 as ConnectSocket.
int BeginConnect(SocketHandle socket, const SocketAddress& address);
int AwaitConnect(SocketHandle socket, int timeoutMs, const StopSignal* stop = nullptr);

// What one send that never waits did on a socket whose connect may still be under way. On
// loopback the connect is over when BeginConnect returns, so the request goes at once and no
// wait for the connect is needed.
struct SendNow {
    enum class State {
        Taken,          // the socket took `sent` bytes (all of them, or as many as it had room for)
        Connecting,     // the connect is still under way: nothing sent
        ConnectFailed,  // the connect failed (refused, unreachable, timed out): nothing sent
        Failed,         // connected, but the connection broke (reset) before the send
    };
    State state = State::Failed;
    long sent = 0;
};
SendNow SendWithoutWaiting(SocketHandle socket, const char* data, long length);
// Sends the bytes (one send call when the socket takes them whole, as a fresh one does); returns
// the bytes sent or -1. Never raises SIGPIPE. Sockets are non-blocking from OpenStreamSocket on.
long SendBytes(SocketHandle socket, const char* data, long length);
// One receive: bytes received, 0 when the peer closed, -1 on error, when nothing arrived
// within idleTimeoutMs, or when the stop was raised. Bytes already there are taken without a
// wait.
long ReceiveBytes(SocketHandle socket, char* buffer, long capacity, int idleTimeoutMs,
                  const StopSignal* stop = nullptr);
void CloseSocket(SocketHandle socket);

// Owns one socket and closes it once, on every path.
class Socket {
  public:
    Socket() = default;
    explicit Socket(SocketHandle handle) : handle_(handle) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : handle_(other.Release()) {}
    Socket& operator=(Socket&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = other.Release();
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SocketHandle Get() const { return handle_; }
    bool Valid() const { return handle_ != kInvalidSocket; }
    void Close() {
        CloseSocket(handle_);
        handle_ = kInvalidSocket;
    }

  private:
    SocketHandle Release() {
        const SocketHandle handle = handle_;
        handle_ = kInvalidSocket;
        return handle;
    }
    SocketHandle handle_ = kInvalidSocket;
};

}  // namespace platform
