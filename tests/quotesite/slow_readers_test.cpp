// Clients that do not take their answers: at a cap they go first, a write that makes no progress
// is dropped, the caps per client count a whole network, and a client that half-closes after its
// request still gets its whole answer.
#include "quotesite/SiteConstants.h"
#include "quotesite/http/OpenConnections.h"
#include "support/QuoteSiteProcess.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using quotesite::Connection;
using quotesite::OpenConnections;
using quotesite::PeerAddress;

PeerAddress Peer(const char* text) {
    sockaddr_storage address{};
    if (std::string(text).find(':') == std::string::npos) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(address);
        v4.sin_family = AF_INET;
        ::inet_pton(AF_INET, text, &v4.sin_addr);
    } else {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        ::inet_pton(AF_INET6, text, &v6.sin6_addr);
    }
    return PeerAddress::From(address);
}

// A descriptor for the table to own and close.
int SpareDescriptor() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

TEST(ClientNetworks, ACapPerClientCountsItsWholeNetwork) {
    struct Case {
        const char* first;
        const char* second;
        bool sameClient;
    } cases[] = {
        {"10.0.0.1", "10.0.0.254", true},
        {"10.0.0.1", "10.0.1.1", false},
        {"10.0.0.1", "::ffff:10.0.0.9", true},  // a dual-stack socket's IPv4 client
        {"2001:db8:0:1::1", "2001:db8:0:1:ffff:ffff:ffff:ffff", true},
        {"2001:db8:0:1::1", "2001:db8:0:2::1", false},
        {"::1", "::2", true},
        {"0.0.0.1", "::1", false},  // the same bytes, another family
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        OpenConnections table({100, 100});
        table.add(SpareDescriptor(), Peer(c.first), 0);
        EXPECT_EQ(table.fromClient(Peer(c.second)), c.sameClient ? 1 : 0);
        table.add(SpareDescriptor(), Peer(c.second), 0);
        EXPECT_EQ(table.fromClient(Peer(c.first)), c.sameClient ? 2 : 1);
    }
    // The log still names each address as it is.
    EXPECT_EQ(Peer("::ffff:10.0.0.9").text(), "10.0.0.9");
    EXPECT_EQ(Peer("2001:db8:0:1::1").text(), "2001:db8:0:1::1");
}

TEST(ClientNetworks, AtACapAStalledWriterGoesBeforeAnIdleConnection) {
    OpenConnections table({3, 3});
    const PeerAddress client = Peer("10.0.0.1");
    Connection& idle = table.add(SpareDescriptor(), client, 0);  // oldest, and idle
    Connection& stalled = table.add(SpareDescriptor(), client, 100);
    stalled.phase = Connection::Phase::Writing;
    stalled.progressMs = 100;
    Connection& writing = table.add(SpareDescriptor(), client, 200);
    writing.phase = Connection::Phase::Writing;
    writing.progressMs = 1900;  // its client took bytes a moment ago
    const int idleFd = idle.fd;
    const int stalledFd = stalled.fd;
    const int writingFd = writing.fd;
    using Room = OpenConnections::Room;
    ASSERT_EQ(table.makeRoom(client, 2000), Room::Made);
    EXPECT_EQ(table.find(stalledFd), nullptr);
    EXPECT_NE(table.find(idleFd), nullptr);
    EXPECT_NE(table.find(writingFd), nullptr);
    table.add(SpareDescriptor(), client, 2000);
    // Then the idle one; a writer whose client takes its answer is never closed for room, nor
    // is a connection too young to tell.
    ASSERT_EQ(table.makeRoom(client, 2100), Room::Made);
    EXPECT_EQ(table.find(idleFd), nullptr);
    table.add(SpareDescriptor(), client, 2100);
    EXPECT_EQ(table.makeRoom(client, 2200), Room::ClientFull);
    EXPECT_EQ(table.makeRoom(Peer("10.0.1.1"), 2200), Room::AllFull);
    EXPECT_NE(table.find(writingFd), nullptr);
}

// Each answer's memory is counted once however many connections send it; past the cap the writers
// alone with their answer go first, the one taking its answer last.
TEST(ClientNetworks, AnswersWaitingForSlowClientsStayUnderTheirMemoryCap) {
    OpenConnections table({10, 10});
    const QByteArray shared(1000, 's');
    std::vector<int> fds;
    const auto writer = [&](const QByteArray& answer, qint64 progressMs) {
        Connection& connection = table.add(SpareDescriptor(), Peer("10.0.0.1"), 0);
        connection.phase = Connection::Phase::Writing;
        connection.progressMs = progressMs;
        connection.out = answer;
        table.hold(connection);
        fds.push_back(connection.fd);
        return &connection;
    };
    writer(shared, 100);
    writer(shared, 200);
    EXPECT_EQ(table.heldBytes(), shared.capacity());
    writer(QByteArray(1000, 'a'), 500);
    const Connection* keep = writer(QByteArray(1000, 'b'), 50);  // the one being written now
    const qint64 full = table.heldBytes();
    EXPECT_EQ(full, 3 * shared.capacity());  // the shared one once, and the two others
    EXPECT_EQ(table.shedWriters(full, keep), 0);
    EXPECT_EQ(table.shedWriters(full - 1, keep), 1);
    EXPECT_EQ(table.find(fds[2]), nullptr) << "the writer alone with its answer went first";
    EXPECT_NE(table.find(fds[0]), nullptr);
    EXPECT_NE(table.find(fds[3]), nullptr);
    // Then the sharers, slowest first; the shared bytes go with the last of them.
    EXPECT_EQ(table.shedWriters(keep->out.capacity(), keep), 2);
    EXPECT_EQ(table.find(fds[0]), nullptr);
    EXPECT_EQ(table.find(fds[1]), nullptr);
    EXPECT_EQ(table.heldBytes(), keep->out.capacity());
}

// Moves this test's process (and the sites it starts) into a network of its own whose loopback
// has an ordinary network's MTU, 1500: a large answer then no longer fits the kernel's buffers
// as it does at loopback's 64 KiB. An empty text when done, else why not (it needs root).
std::string EnterNetworkWithMtu1500() {
    if (::unshare(CLONE_NEWNET) != 0) {
        return std::string("no network namespace of its own: ") + std::strerror(errno);
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    loopback.ifr_mtu = 1500;
    bool done = fd >= 0 && ::ioctl(fd, SIOCSIFMTU, &loopback) == 0 &&
                ::ioctl(fd, SIOCGIFFLAGS, &loopback) == 0;
    loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
    done = done && ::ioctl(fd, SIOCSIFFLAGS, &loopback) == 0;
    const std::string failure =
        done ? "" : std::string("loopback not set: ") + std::strerror(errno);
    if (fd >= 0) {
        ::close(fd);
    }
    return failure;
}

// A client whose receive window is small, so the site's answer waits in its send buffer.
int NarrowClient(quint16 port, const char* from = "127.0.0.1") {
    return sitetest::ConnectLoopback(port, from, 2048);
}

const QByteArray kChart = sitetest::ReaderRequest("/q/bc?s=IBM&t=1y");

TEST(SlowReaders, AClientThatHalfClosesGetsItsWholeAnswer) {
    if (const std::string failure = EnterNetworkWithMtu1500(); !failure.empty()) {
        GTEST_SKIP() << failure;
    }
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const QByteArray whole = sitetest::Exchange(site.port(), kChart).bytes;
    ASSERT_GT(whole.size(), 40000);
    const int fd = NarrowClient(site.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sitetest::SendAll(fd, kChart));
    ::shutdown(fd, SHUT_WR);
    // The site sees the end of the request while most of the answer still waits for the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const sitetest::RawReply reply = sitetest::ReadToClose(fd);
    EXPECT_TRUE(reply.closedByServer);
    EXPECT_EQ(reply.bytes.size(), whole.size());
    EXPECT_EQ(reply.bytes, whole);
    EXPECT_EQ(site.stop(), 0);
}

qint64 Counted(const QByteArray& metrics, const QByteArray& series) {
    for (const QByteArray& line : metrics.split('\n')) {
        if (line.startsWith(series + ' ')) {
            return line.mid(series.size() + 1).toLongLong();
        }
    }
    return -1;
}

// Clients that ask for a large page and never read hold no slot and no memory for long: at the
// cap in all they make room for a normal client before an idle connection does, and within a few
// seconds without progress each is dropped.
TEST(SlowReaders, ClientsThatNeverReadMakeRoomAndAreDropped) {
    if (const std::string failure = EnterNetworkWithMtu1500(); !failure.empty()) {
        GTEST_SKIP() << failure;
    }
    testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock), 1,
                                       {"--max-connections", "6"});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const int idle = sitetest::ConnectLoopback(site.port());
    ASSERT_GE(idle, 0);
    std::vector<int> stalled;
    for (int i = 0; i < 5; ++i) {
        stalled.push_back(NarrowClient(site.port(), "127.0.1.1"));
        ASSERT_GE(stalled.back(), 0);
        ASSERT_TRUE(sitetest::SendAll(stalled.back(), kChart));
    }
    // The cap is full of connections too young to tell stalled: a new client waits for room
    // instead of being turned away; then the oldest stalled writer goes, not the older idle
    // connection.
    const sitetest::HttpReply page = sitetest::ParseReply(
        sitetest::Exchange(site.port(), sitetest::ReaderRequest("/livez")).bytes);
    EXPECT_EQ(page.status, 200);
    pollfd wait{idle, POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 0), 0) << "the idle connection was closed first";
    // The others are dropped once they have taken nothing for a few seconds. Nothing is read
    // before: reading would let the answers go on.
    std::this_thread::sleep_for(std::chrono::milliseconds(quotesite::kStalledWriteMs + 1000));
    const QByteArray whole = sitetest::Exchange(site.port(), kChart).bytes;
    for (size_t i = 0; i < stalled.size(); ++i) {
        const sitetest::RawReply cut = sitetest::ReadToClose(stalled[i]);
        EXPECT_TRUE(cut.closedByServer) << i;
        EXPECT_LT(cut.bytes.size(), whole.size()) << i;
        EXPECT_TRUE(whole.startsWith(cut.bytes)) << i;
    }
    const QByteArray metrics =
        sitetest::ParseReply(
            sitetest::Exchange(site.port(), sitetest::ReaderRequest("/metrics")).bytes)
            .body;
    EXPECT_EQ(Counted(metrics, "quotesite_refusals_total{cause=\"stalled_write\"}"), 4);
    ::close(idle);
    EXPECT_EQ(site.stop(), 0);
    EXPECT_TRUE(site.standardError().contains(QStringLiteral("read nothing of its answer")));
}

}  // namespace
