// The quote site under load and hostile clients: many connections at once, clients that dribble
// one byte a second, oversized heads, binary garbage and half-closed connections. Well-behaved
// clients keep getting their pages, memory stays bounded and SIGTERM still ends the site cleanly.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "support/QuoteSiteProcess.h"
#include "tests/quotesite/SiteProbe.h"

namespace {

using sitetest::ConnectLoopback;
using sitetest::Exchange;
using sitetest::ParseReply;
using sitetest::ReaderRequest;
using sitetest::ReadToClose;
using sitetest::SendAll;

const QByteArray kQuotePath = "/q/cq?s=IBM,MSFT,%5EDJI&d=v1";

// Resident memory of a process in kB, from /proc/<pid>/status.
long ResidentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

bool ServesAPage(quint16 port) {
    const auto reply = ParseReply(Exchange(port, ReaderRequest(kQuotePath)).bytes);
    return reply.status == 200 && reply.chunkingValid && reply.body.contains("IBM");
}

class SiteStressTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(site_.started()) << site_.failure().toStdString(); }
    void TearDown() override {
        // Whatever the clients did, SIGTERM ends the site with exit status 0.
        EXPECT_EQ(site_.stop(SIGTERM), 0);
    }
    quint16 port() const { return site_.port(); }

    testsupport::QuoteSiteProcess site_;
};

TEST_F(SiteStressTest, HundredConcurrentConnectionsAreAllAnswered) {
    constexpr int kClients = 100;
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) {
        const int fd = ConnectLoopback(port());
        ASSERT_GE(fd, 0) << "connection " << i << " refused";
        fds.push_back(fd);
    }
    // All are open before any request goes out.
    for (int fd : fds) {
        ASSERT_TRUE(SendAll(fd, ReaderRequest(kQuotePath)));
    }
    int answered = 0;
    for (int fd : fds) {
        const auto raw = ReadToClose(fd);
        const auto reply = ParseReply(raw.bytes);
        answered += raw.closedByServer && reply.status == 200 && reply.chunkingValid ? 1 : 0;
    }
    EXPECT_EQ(answered, kClients);
    EXPECT_TRUE(ServesAPage(port()));
}

TEST_F(SiteStressTest, HostileClientsGetTheirAnswerAndOthersAreStillServed) {
    // Warm up, then measure memory across rounds of every kind of hostile client.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(ServesAPage(port()));
    }
    const long residentBefore = ResidentKb(site_.pid());
    ASSERT_GT(residentBefore, 0);

    // Slow clients: one byte a second of a request, for a few seconds, while the rest goes on.
    std::atomic<bool> stopSlow{false};
    std::atomic<int> slowCutOff{0};  // slow clients the site closed while they were still sending
    std::thread slow([&] {
        std::vector<int> fds;
        for (int i = 0; i < 5; ++i) {
            fds.push_back(ConnectLoopback(port()));
        }
        const QByteArray request = ReaderRequest(kQuotePath);
        for (int second = 0; second < 8 && !stopSlow; ++second) {
            for (int fd : fds) {
                if (!SendAll(fd, request.mid(second, 1))) {
                    ++slowCutOff;
                }
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        for (int fd : fds) {
            ::close(fd);
        }
    });

    std::mt19937 random(11);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A head larger than the site reads.
        const QByteArray oversized =
            "GET " + kQuotePath +
            " HTTP/1.1\nHost: localhost\nX-Filler: " + QByteArray(20000, 'x') + "\n\n";
        EXPECT_EQ(ParseReply(Exchange(port(), oversized).bytes).status, 431);

        // Bytes that are not HTTP at all.
        QByteArray garbage(4096, '\0');
        for (char& c : garbage) {
            c = static_cast<char>(random());
        }
        garbage += "\n\n";
        const auto garbageReply = Exchange(port(), garbage);
        EXPECT_TRUE(garbageReply.closedByServer);
        EXPECT_EQ(ParseReply(garbageReply.bytes).status, 400);

        // A whole request, then the client closes its sending side: the page still comes.
        int fd = ConnectLoopback(port());
        ASSERT_GE(fd, 0);
        SendAll(fd, ReaderRequest(kQuotePath));
        ::shutdown(fd, SHUT_WR);
        const auto halfClosed = ReadToClose(fd);
        EXPECT_TRUE(halfClosed.closedByServer);
        EXPECT_EQ(ParseReply(halfClosed.bytes).status, 200);

        // Half a request, then the sending side closes: the site ends the connection.
        fd = ConnectLoopback(port());
        ASSERT_GE(fd, 0);
        SendAll(fd, "GET /q/cq?s=IB");
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(ReadToClose(fd).closedByServer);

        EXPECT_TRUE(ServesAPage(port()));
    }
    stopSlow = true;
    slow.join();
    EXPECT_EQ(slowCutOff.load(), 0) << "slow clients were cut off within a few seconds";
    EXPECT_TRUE(ServesAPage(port()));

    const long residentAfter = ResidentKb(site_.pid());
    RecordProperty("resident_kb_before", static_cast<int>(residentBefore));
    RecordProperty("resident_kb_after", static_cast<int>(residentAfter));
    EXPECT_LT(residentAfter - residentBefore, 16 * 1024)
        << "resident memory grew from " << residentBefore << " kB to " << residentAfter << " kB";
}

// True when the site closed the connection within the time.
bool ClosedBySite(int fd, int withinMs) {
    pollfd wait{fd, POLLIN, 0};
    char byte;
    return ::poll(&wait, 1, withinMs) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

QByteArray PageFrom(quint16 port, const char* from) {
    const int fd = ConnectLoopback(port, from);
    SendAll(fd, ReaderRequest(kQuotePath));
    return ReadToClose(fd).bytes;
}

TEST(ConnectionCaps, IdleConnectionsBeyondACapAreClosedOldestFirst) {
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), 1,
        {"--max-connections", "12", "--max-connections-per-client", "8"});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    // Eight connections from one client fill its cap. A ninth at once is refused: none of the
    // eight has been idle long enough to be closed for it.
    std::vector<int> first;
    for (int i = 0; i < 8; ++i) {
        first.push_back(ConnectLoopback(site.port(), "127.0.1.1"));
        ASSERT_GE(first.back(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const int burst = ConnectLoopback(site.port(), "127.0.1.1");
    EXPECT_TRUE(ClosedBySite(burst, 2000));
    ::close(burst);
    EXPECT_FALSE(ClosedBySite(first[0], 50));
    // Once they have been idle a moment, two more close the client's two oldest.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    for (int i = 0; i < 2; ++i) {
        first.push_back(ConnectLoopback(site.port(), "127.0.1.1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(ClosedBySite(first[0], 2000));
    EXPECT_TRUE(ClosedBySite(first[1], 2000));
    for (int i = 2; i < 10; ++i) {
        EXPECT_FALSE(ClosedBySite(first[i], 50)) << i;
    }
    // Four more from another client fill the cap in all; a third client still gets its page,
    // and the oldest idle connection of all makes room for it.
    std::vector<int> second;
    for (int i = 0; i < 4; ++i) {
        second.push_back(ConnectLoopback(site.port(), "127.0.2.1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(ParseReply(PageFrom(site.port(), "127.0.3.1")).status, 200);
    EXPECT_TRUE(ClosedBySite(first[2], 2000));
    EXPECT_FALSE(ClosedBySite(second[0], 50));
    for (const std::vector<int>* fds : {&first, &second}) {
        for (const int fd : *fds) {
            ::close(fd);
        }
    }
    EXPECT_EQ(ParseReply(PageFrom(site.port(), "127.0.1.1")).status, 200);
    EXPECT_EQ(site.stop(), 0);
}

}  // namespace
