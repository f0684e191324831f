#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/SocketLayer.h"
#include "quote/PageConnection.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

using quote::FetchOutcome;
using testsupport::RawReply;
using testsupport::RawServer;

// A label longer than 63 characters cannot be put into a name-server query, so the lookup fails
// on this machine without any packet leaving it.
const std::string kNoSuchHost = std::string(70, 'a') + ".invalid";

constexpr quote::ExchangeTiming kConnectionTiming{2000, 300, 100, 50};

class PageConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::StartSocketLayer());
        startCount_ = platform::SocketLayerStartCount();
    }
    void TearDown() override {
        while (platform::SocketLayerStartCount() > startCount_ - 1) {
            platform::ReleaseSocketLayer();
        }
    }

    platform::SocketAddress Loopback(std::uint16_t port) {
        platform::SocketAddress address;
        EXPECT_TRUE(quote::ResolveHost("127.0.0.1", port, address));
        return address;
    }

    FetchOutcome Fetch(std::uint16_t port, const std::string& path = "/q/cq?s=IBM&d=v1",
                       const quote::ExchangeTiming& timing = kConnectionTiming) {
        return quote::FetchQuotePage(Loopback(port), quote::HostLine("127.0.0.1", port), path,
                                     page_, timing);
    }

    std::vector<char> bytes_ = std::vector<char>(quote::kPageBufferSize);
    quote::PageBuffer page_{bytes_.data(), 0};
    int startCount_ = 0;
};

TEST_F(PageConnectionTest, SendsOneRequestLineAndTheHostLineEndedByCrLf) {
    RawServer server(RawReply{testsupport::PageOfLength(1500)});
    bool sentBeforeReceive = false;
    const std::string host = quote::HostLine("127.0.0.1", server.port());
    const auto outcome =
        quote::FetchQuotePage(Loopback(server.port()), host, "/q/cq?s=IBM,MSFT&d=v1", page_,
                              kConnectionTiming, [&] { sentBeforeReceive = page_.received == 0; });

    EXPECT_EQ(outcome, FetchOutcome::Page);
    EXPECT_TRUE(sentBeforeReceive);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests()[0];
    EXPECT_EQ(request, "GET /q/cq?s=IBM,MSFT&d=v1 HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    EXPECT_EQ(request.size(), 46 + host.size());
}

TEST(HostLineTest, NamesThePortOnlyWhenItIsNot80) {
    EXPECT_EQ(quote::HostLine("quotes.example", 80), "quotes.example");
    EXPECT_EQ(quote::HostLine("localhost", 8080), "localhost:8080");
}

// The answer's bytes, head included, decide a short page; the buffer holds the body. The
// exchange leaves the socket layer's start count to its caller, short page or not.
TEST_F(PageConnectionTest, PageSizesAroundTheShortPageLimitAndTheBufferSize) {
    struct Case {
        int served;
        FetchOutcome outcome;
        int kept;  // body bytes kept
    };
    const int head = static_cast<int>(std::strlen("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"));
    const Case cases[] = {
        {0, FetchOutcome::ShortPage, 0},
        {1199, FetchOutcome::ShortPage, 1199 - head},
        {1200, FetchOutcome::Page, 1200 - head},
        {quote::kPageBufferSize, FetchOutcome::Page, quote::kPageBufferSize - head},
        {quote::kPageBufferSize + head, FetchOutcome::Page, quote::kPageBufferSize},
        {quote::kPageBufferSize + 30000, FetchOutcome::Page, quote::kPageBufferSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.served);
        const std::string served = testsupport::PageOfLength(c.served);
        RawServer server(RawReply{served});
        const int countBefore = platform::SocketLayerStartCount();
        EXPECT_EQ(Fetch(server.port()), c.outcome);
        EXPECT_EQ(page_.length, c.kept);
        if (c.served <= quote::kPageBufferSize + head) {
            EXPECT_EQ(page_.received, c.served);
        } else {
            EXPECT_LT(page_.received, c.served) << "the rest of a body past the buffer is unread";
        }
        EXPECT_EQ(0, std::memcmp(page_.bytes, served.data() + head, static_cast<size_t>(c.kept)));
        EXPECT_EQ(platform::SocketLayerStartCount(), countBefore);
    }
}

TEST_F(PageConnectionTest, ResetAfterAFewBytesIsAShortPage) {
    RawServer server(RawReply{"HTTP/1.1 200 OK\n", 0, true});
    EXPECT_EQ(Fetch(server.port()), FetchOutcome::ShortPage);
}

TEST_F(PageConnectionTest, RefusedFirstConnectIsTriedOnceMore) {
    // Nobody listens for the first 300 ms; the second attempt comes 1500 ms after the first.
    testsupport::RawServerOptions options;
    options.replies = {RawReply{testsupport::PageOfLength(2000)}};
    options.refuseForMs = 300;
    RawServer server(options);
    quote::ExchangeTiming timing = kConnectionTiming;
    timing.retryWaitMs = 1500;

    EXPECT_EQ(Fetch(server.port(), "/q/cq?s=IBM&d=v1", timing), FetchOutcome::Page);
    EXPECT_EQ(page_.received, 2000);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(PageConnectionTest, TwoRefusedConnectsAreAFailedConnectionWithoutLeakedSockets) {
    testsupport::ClosedPort closed;
    const int fdsBefore = testsupport::OpenFdCount();
    const int countBefore = platform::SocketLayerStartCount();
    EXPECT_EQ(Fetch(closed.port()), FetchOutcome::FailedConnection);
    EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore);
    EXPECT_EQ(platform::SocketLayerStartCount(), countBefore);
}

TEST_F(PageConnectionTest, NoSocketOutlivesItsExchange) {
    RawServer page(RawReply{testsupport::PageOfLength(1500)});
    RawServer shortPage(RawReply{"HTTP/1.1 200 OK\n\n"});
    const int fdsBefore = testsupport::OpenFdCount();
    EXPECT_EQ(Fetch(page.port()), FetchOutcome::Page);
    EXPECT_EQ(Fetch(shortPage.port()), FetchOutcome::ShortPage);
    EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore);
}

// A framed answer ends where its framing says, so a server (or proxy) that keeps the connection
// open costs nothing: with a receive gap of a minute the exchange still returns, and the client
// hangs up first. An answer that runs until the close never ends while the server holds on: the
// receive gap cuts it short, and so it is no page.
TEST_F(PageConnectionTest, AFramedPageEndsAtItsFramingWhileTheServerHoldsOn) {
    const int holdMs = 60000;
    const std::string body(1500, 'x');
    RawServer framed(RawReply{"HTTP/1.1 200 OK\r\nContent-Length: 1500\r\n\r\n" + body, holdMs});
    RawServer chunked(RawReply{
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5dc\r\n" + body + "\r\n0\r\n\r\n",
        holdMs});
    quote::ExchangeTiming patient = kConnectionTiming;
    patient.receiveIdleMs = holdMs;
    patient.pageLimitMs = holdMs;
    for (RawServer* server : {&framed, &chunked}) {
        EXPECT_EQ(Fetch(server->port(), "/q/cq?s=IBM&d=v1", patient), FetchOutcome::Page);
        EXPECT_EQ(std::string(page_.bytes, static_cast<size_t>(page_.length)), body);
    }

    RawServer untilClose(RawReply{testsupport::PageOfLength(1500), holdMs});
    EXPECT_EQ(Fetch(untilClose.port()), FetchOutcome::ShortPage);
    EXPECT_EQ(page_.fault, quote::FrameFault::CutShort);

    RawServer silent(RawReply{"", holdMs});
    EXPECT_EQ(Fetch(silent.port()), FetchOutcome::ShortPage);
    EXPECT_EQ(page_.received, 0);

    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            return framed.clientHangUps() == 1 && chunked.clientHangUps() == 1 &&
                   untilClose.clientHangUps() == 1 && silent.clientHangUps() == 1;
        },
        5000));
}

// A server that trickles its answer, a byte within every receive gap, is cut off by the
// whole-page limit: the page is short, never waited for without end.
TEST_F(PageConnectionTest, AnAnswerThatTricklesIsCutOffByTheWholePageLimit) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n";
    testsupport::RawServerOptions options({RawReply{head + std::string(5000, 'x')}});
    options.trickleMs = 50;  // after the head, one byte every 50 ms
    options.trickleAfter = head.size();
    RawServer server(options);
    quote::ExchangeTiming timing = kConnectionTiming;
    timing.receiveIdleMs = 1000;
    timing.pageLimitMs = 400;
    EXPECT_EQ(Fetch(server.port(), "/q/cq?s=IBM&d=v1", timing), FetchOutcome::ShortPage);
    EXPECT_EQ(page_.fault, quote::FrameFault::CutShort);
    EXPECT_GT(page_.length, 0);
    EXPECT_LT(page_.length, 5000);
}

// Only a whole 200 answer is a page: any other status is a failed page, like a short one, however
// long its body.
TEST_F(PageConnectionTest, AnAnswerOtherThan200IsAShortPage) {
    for (const char* status : {"404 Not Found", "502 Bad Gateway", "301 Moved Permanently"}) {
        SCOPED_TRACE(status);
        RawServer server(RawReply{std::string("HTTP/1.1 ") + status +
                                  "\r\nContent-Length: 3000\r\n\r\n" + std::string(3000, 'x')});
        EXPECT_EQ(Fetch(server.port()), FetchOutcome::ShortPage);
        EXPECT_EQ(page_.status, std::atoi(status));
    }
}

TEST_F(PageConnectionTest, ResolvesLoopbackAndRefusesUnknownHosts) {
    platform::SocketAddress address;
    ASSERT_TRUE(quote::ResolveHost("localhost", 8080, address));
    EXPECT_EQ(address.family, platform::kAddressFamilyInet);
    EXPECT_EQ(address.portNetworkOrder, htons(8080));
    EXPECT_EQ(address.address[0], 127);

    EXPECT_FALSE(quote::ResolveHost(kNoSuchHost, 80, address));
    const platform::SocketAddress zero{};
    EXPECT_EQ(0, std::memcmp(&address, &zero, sizeof(address)));
}

TEST_F(PageConnectionTest, NothingWorksWhileTheSocketLayerIsReleased) {
    RawServer server(RawReply{testsupport::PageOfLength(1500)});
    const platform::SocketAddress address = Loopback(server.port());
    while (platform::SocketLayerStartCount() > 0) {
        platform::ReleaseSocketLayer();
    }
    platform::SocketAddress resolved;
    EXPECT_FALSE(quote::ResolveHost("localhost", 80, resolved));
    EXPECT_EQ(
        quote::FetchQuotePage(address, "localhost", "/q/cq?s=IBM&d=v1", page_, kConnectionTiming),
        FetchOutcome::FailedConnection);
    EXPECT_EQ(server.connections(), 0);
    startCount_ = 1;  // TearDown leaves the layer released
}

}  // namespace
