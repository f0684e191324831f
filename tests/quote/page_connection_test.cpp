#include <gtest/gtest.h>

#include <arpa/inet.h>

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

TEST_F(PageConnectionTest, SendsOneBareLineFeedRequestWithTheHostLine) {
    RawServer server(RawReply{testsupport::PageOfLength(1500)});
    bool sentBeforeReceive = false;
    const std::string host = quote::HostLine("127.0.0.1", server.port());
    const auto outcome =
        quote::FetchQuotePage(Loopback(server.port()), host, "/q/cq?s=IBM,MSFT&d=v1", page_,
                              kConnectionTiming, [&] { sentBeforeReceive = page_.length == 0; });

    EXPECT_EQ(outcome, FetchOutcome::Page);
    EXPECT_TRUE(sentBeforeReceive);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string request = server.requests()[0];
    EXPECT_EQ(request, "GET /q/cq?s=IBM,MSFT&d=v1 HTTP/1.1\nHost: " + host + "\n\n");
    EXPECT_EQ(request.size(), 43 + host.size());
    EXPECT_EQ(request.find('\r'), std::string::npos);
}

TEST(HostLineTest, NamesThePortOnlyWhenItIsNot80) {
    EXPECT_EQ(quote::HostLine("quotes.example", 80), "quotes.example");
    EXPECT_EQ(quote::HostLine("localhost", 8080), "localhost:8080");
}

// The exchange leaves the socket layer's start count to its caller, short page or not.
TEST_F(PageConnectionTest, PageSizesAroundTheShortPageLimitAndTheBufferSize) {
    struct Case {
        int served;
        FetchOutcome outcome;
        int kept;
    };
    const Case cases[] = {
        {0, FetchOutcome::ShortPage, 0},
        {1199, FetchOutcome::ShortPage, 1199},
        {1200, FetchOutcome::Page, 1200},
        {quote::kPageBufferSize, FetchOutcome::Page, quote::kPageBufferSize},
        {quote::kPageBufferSize + 30000, FetchOutcome::Page, quote::kPageBufferSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.served);
        const std::string served = testsupport::PageOfLength(c.served);
        RawServer server(RawReply{served});
        const int countBefore = platform::SocketLayerStartCount();
        EXPECT_EQ(Fetch(server.port()), c.outcome);
        EXPECT_EQ(page_.length, c.kept);
        EXPECT_EQ(0, std::memcmp(page_.bytes, served.data(), static_cast<size_t>(c.kept)));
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
    EXPECT_EQ(page_.length, 2000);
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

TEST_F(PageConnectionTest, ServerThatNeverClosesIsCutOffWhenIdle) {
    // Each server holds its connection for a minute; the client must be the one to end it.
    const int holdMs = 60000;
    RawServer server(RawReply{testsupport::PageOfLength(1500), holdMs});
    EXPECT_EQ(Fetch(server.port()), FetchOutcome::Page);
    EXPECT_EQ(page_.length, 1500);

    RawServer silent(RawReply{"", holdMs});
    EXPECT_EQ(Fetch(silent.port()), FetchOutcome::ShortPage);
    EXPECT_EQ(page_.length, 0);

    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return server.clientHangUps() == 1 && silent.clientHangUps() == 1; }, 5000));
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
