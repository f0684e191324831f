#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/SocketLayer.h"

using namespace platform;

namespace {

// A loopback TCP socket bound to a free port, listening when asked; closed with the object.
class LoopbackPort {
  public:
    explicit LoopbackPort(int backlog) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = address.sin_port;
        if (backlog >= 0) {
            ::listen(fd_, backlog);
        }
    }
    ~LoopbackPort() { ::close(fd_); }
    int fd() const { return fd_; }
    SocketAddress Address() const {
        SocketAddress address;
        address.family = kAddressFamilyInet;
        address.portNetworkOrder = port_;
        const std::uint8_t loopback[4] = {127, 0, 0, 1};
        std::memcpy(address.address, loopback, 4);
        return address;
    }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Every test leaves the process-wide count where it found it: at 0.
class SocketLayerTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(SocketLayerStartCount(), 0); }
    void TearDown() override {
        while (SocketLayerStartCount() > 0) {
            ReleaseSocketLayer();
        }
    }
};

TEST_F(SocketLayerTest, EveryCallFailsWhileTheCountIsZero) {
    LoopbackPort server(8);
    std::uint8_t address[4] = {};
    EXPECT_FALSE(LookupHostIpv4("localhost", address));
    EXPECT_EQ(OpenStreamSocket(), kInvalidSocket);

    // A socket connected while the layer ran is unusable once it is released.
    ASSERT_TRUE(StartSocketLayer());
    const SocketHandle socket = OpenStreamSocket();
    ASSERT_NE(socket, kInvalidSocket);
    ASSERT_EQ(ConnectSocket(socket, server.Address(), 5000), 0);
    ReleaseSocketLayer();
    char buffer[8];
    EXPECT_EQ(SendBytes(socket, "GET", 3), -1);
    EXPECT_EQ(ReceiveBytes(socket, buffer, sizeof buffer, 100), -1);
    EXPECT_EQ(ConnectSocket(socket, server.Address(), 100), -1);
    CloseSocket(socket);
}

TEST_F(SocketLayerTest, ReleaseAtZeroDoesNothingAndTwoUsersShareTheCount) {
    ReleaseSocketLayer();
    EXPECT_EQ(SocketLayerStartCount(), 0);
    ASSERT_TRUE(StartSocketLayer());
    EXPECT_EQ(SocketLayerStartCount(), 1);  // not 0: the early release was not remembered
    ASSERT_TRUE(StartSocketLayer());
    EXPECT_EQ(SocketLayerStartCount(), 2);

    ReleaseSocketLayer();  // one user is done; the other still works
    const SocketHandle socket = OpenStreamSocket();
    EXPECT_NE(socket, kInvalidSocket);
    CloseSocket(socket);

    ReleaseSocketLayer();
    EXPECT_EQ(SocketLayerStartCount(), 0);
    EXPECT_EQ(OpenStreamSocket(), kInvalidSocket);
}

// A lease releases exactly what it started, on each way it can end: its scope, an early release
// (then the scope releases nothing more), a move (only the new owner releases), a renewal.
TEST_F(SocketLayerTest, ALeaseReleasesWhatItStartedOnce) {
    {
        const SocketLayerLease none;
        EXPECT_FALSE(none.Held());
        EXPECT_EQ(SocketLayerStartCount(), 0);
    }
    ASSERT_TRUE(StartSocketLayer());  // another user, whose start no lease may take away
    {
        SocketLayerLease lease = SocketLayerLease::Start();
        EXPECT_TRUE(lease.Held());
        EXPECT_EQ(SocketLayerStartCount(), 2);
        lease.Release();
        lease.Release();
        EXPECT_FALSE(lease.Held());
        EXPECT_EQ(SocketLayerStartCount(), 1);
    }
    EXPECT_EQ(SocketLayerStartCount(), 1);
    {
        SocketLayerLease first = SocketLayerLease::Start();
        SocketLayerLease second = std::move(first);
        EXPECT_EQ(SocketLayerStartCount(), 2);
        SocketLayerLease third = SocketLayerLease::Start();
        third = std::move(second);  // the hold third had is released, the moved one kept
        EXPECT_EQ(SocketLayerStartCount(), 2);
        EXPECT_TRUE(third.Renew());
        EXPECT_EQ(SocketLayerStartCount(), 2);
    }
    EXPECT_EQ(SocketLayerStartCount(), 1);
    ReleaseSocketLayer();
}

TEST_F(SocketLayerTest, ResolvesLocalhostToIpv4) {
    ASSERT_TRUE(StartSocketLayer());
    for (const char* host : {"localhost", "127.0.0.1"}) {
        std::uint8_t address[4] = {};
        ASSERT_TRUE(LookupHostIpv4(host, address)) << host;
        EXPECT_EQ(address[0], 127) << host;
    }
    std::uint8_t address[4] = {};
    EXPECT_FALSE(LookupHostIpv4("", address));
}

TEST_F(SocketLayerTest, ExchangesBytesOverLoopback) {
    LoopbackPort server(8);
    ASSERT_TRUE(StartSocketLayer());
    const SocketHandle socket = OpenStreamSocket();
    ASSERT_EQ(ConnectSocket(socket, server.Address(), 5000), 0);
    const int peer = ::accept(server.fd(), nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(SendBytes(socket, "ping", 4), 4);
    char got[8] = {};
    ASSERT_EQ(::recv(peer, got, sizeof got, 0), 4);
    EXPECT_STREQ(got, "ping");

    char buffer[8] = {};
    EXPECT_EQ(ReceiveBytes(socket, buffer, sizeof buffer, 100), -1);  // nothing sent yet
    ::send(peer, "pong", 4, 0);
    EXPECT_EQ(ReceiveBytes(socket, buffer, sizeof buffer, 5000), 4);
    ::close(peer);
    EXPECT_EQ(ReceiveBytes(socket, buffer, sizeof buffer, 5000), 0);  // peer closed
    // Writing to a closed peer fails with an error, never a SIGPIPE that ends the process.
    long sent = 0;
    for (int k = 0; k < 50 && sent >= 0; ++k) {
        sent = SendBytes(socket, "data", 4);
    }
    EXPECT_EQ(sent, -1);
    CloseSocket(socket);
}

TEST_F(SocketLayerTest, ConnectToClosedPortFails) {
    const SocketAddress closed = LoopbackPort(-1).Address();  // bound, never listened, closed
    ASSERT_TRUE(StartSocketLayer());
    const SocketHandle socket = OpenStreamSocket();
    EXPECT_EQ(ConnectSocket(socket, closed, 10000), -1);
    CloseSocket(socket);
}

// A send that never waits tells the three ends of a connect apart: up (the bytes go at once, as
// they always do on loopback), refused, and still under way (a listener whose accept queue is
// full answers no SYN), which AwaitConnect then ends by its time limit.
TEST_F(SocketLayerTest, ASendThatNeverWaitsTellsAConnectUnderWayFromAFailedOne) {
    LoopbackPort listening(1);
    const SocketAddress closed = LoopbackPort(-1).Address();
    ASSERT_TRUE(StartSocketLayer());

    const SocketHandle up = OpenStreamSocket();
    EXPECT_GE(BeginConnect(up, listening.Address()), 0);
    const SendNow taken = SendWithoutWaiting(up, "ping", 4);
    EXPECT_EQ(taken.state, SendNow::State::Taken);
    EXPECT_EQ(taken.sent, 4);

    const SocketHandle refused = OpenStreamSocket();
    BeginConnect(refused, closed);
    EXPECT_EQ(SendWithoutWaiting(refused, "ping", 4).state, SendNow::State::ConnectFailed);

    // Fill the queue (one accepted slot and the backlog); the next connect goes unanswered.
    std::vector<SocketHandle> queued;
    SendNow::State state = SendNow::State::Taken;
    for (int k = 0; k < 8 && state == SendNow::State::Taken; ++k) {
        queued.push_back(OpenStreamSocket());
        if (BeginConnect(queued.back(), listening.Address()) < 0) {
            break;
        }
        state = SendWithoutWaiting(queued.back(), "x", 1).state;
    }
    EXPECT_EQ(state, SendNow::State::Connecting);
    EXPECT_EQ(AwaitConnect(queued.back(), 200), -1);

    for (SocketHandle socket : queued) {
        CloseSocket(socket);
    }
    CloseSocket(refused);
    CloseSocket(up);
}

// A listener whose accept queue is full drops new connection attempts, so only the connect
// timeout can end them; once the queue is drained the same address connects again.
TEST_F(SocketLayerTest, ConnectTimeoutEndsAWaitThatWouldNotEnd) {
    LoopbackPort server(1);
    ASSERT_TRUE(StartSocketLayer());
    std::vector<SocketHandle> queued;
    bool timedOut = false;
    for (int k = 0; k < 8 && !timedOut; ++k) {
        const SocketHandle socket = OpenStreamSocket();
        if (ConnectSocket(socket, server.Address(), 300) == 0) {
            queued.push_back(socket);
        } else {
            timedOut = true;
            CloseSocket(socket);
        }
    }
    EXPECT_TRUE(timedOut);
    for (size_t k = 0; k < queued.size(); ++k) {
        const int peer = ::accept(server.fd(), nullptr, nullptr);
        ::close(peer);
    }
    const SocketHandle again = OpenStreamSocket();
    EXPECT_EQ(ConnectSocket(again, server.Address(), 10000), 0);
    CloseSocket(again);
    for (SocketHandle socket : queued) {
        CloseSocket(socket);
    }
}

// Loaders on two tabs start and release the layer at the same time.
TEST(SocketLayerConcurrency, StartsAndReleasesFromSeveralThreadsBalance) {
    ASSERT_EQ(SocketLayerStartCount(), 0);
    std::vector<std::thread> users;
    std::atomic<bool> sawUnusable{false};
    for (int t = 0; t < 4; ++t) {
        users.emplace_back([&] {
            for (int k = 0; k < 2000; ++k) {
                StartSocketLayer();
                if (SocketLayerStartCount() < 1) {
                    sawUnusable = true;  // our own start must keep the layer up
                }
                ReleaseSocketLayer();
            }
        });
    }
    for (std::thread& user : users) {
        user.join();
    }
    EXPECT_FALSE(sawUnusable);
    EXPECT_EQ(SocketLayerStartCount(), 0);
}

}  // namespace
