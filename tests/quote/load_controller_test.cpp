// The owner of a tab's loads: one load at a time, and a stop that ends a load at once wherever it
// waits (a connect that gets no answer, a receive from a silent site, the pause before a second
// connect), with every file, socket and socket-layer start given back. The waits of these loads
// are ten minutes, beyond the test's own time limit: only the stop can end them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/SocketLayer.h"
#include "platform/WorkerThread.h"
#include "quote/LoadController.h"
#include "quote/LoadnProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quote/RecordingViews.h"

namespace {

constexpr int kTenMinutes = 600000;
constexpr quote::ExchangeTiming kEndlessWaits{kTenMinutes, kTenMinutes, kTenMinutes, kTenMinutes};

// A loopback listener whose queue is full: one connection waits in it, never accepted, and the
// next connect gets no answer at all, as from a host that drops its packets.
class FullListener {
  public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~FullListener() {
        for (const int filler : fillers_) {
            ::close(filler);
        }
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }

  private:
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
    std::uint16_t port_ = 0;
};

TEST(LoadControllerConcurrency, AStopEndsTheLoadAtOnceWhereverItWaits) {
    struct Case {
        const char* name;
        std::function<std::uint16_t()> site;  // starts the site, gives its port
        std::function<bool()> waiting;        // true once the load waits there
    };
    std::unique_ptr<testsupport::RawServer> silent;
    std::unique_ptr<FullListener> full;
    std::unique_ptr<testsupport::ClosedPort> closed;
    const Case cases[] = {
        {"a receive from a silent site",
         [&] {
             silent =
                 std::make_unique<testsupport::RawServer>(testsupport::RawReply{"", kTenMinutes});
             return silent->port();
         },
         [&] { return silent->requests().size() == 1; }},
        {"a connect without an answer",
         [&] {
             full = std::make_unique<FullListener>();
             return full->port();
         },
         [] { return false; }},
        {"the pause before the second connect",
         [&] {
             closed = std::make_unique<testsupport::ClosedPort>();
             return closed->port();
         },
         [] { return false; }},
    };
    testsupport::TempDir dir;
    dir.write("input.txt", "IBM\nMSFT\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int startsBefore = platform::SocketLayerStartCount();
        // Counted with no site up and checked after it is gone: a site may still hold the
        // connection it accepted, which is not the load's.
        const int fdsBefore = testsupport::OpenFdCount();
        const std::uint16_t port = c.site();
        auto table = std::make_unique<quote::QuoteTable>();
        quote::DelayedParserState parser;
        testsupport::RecordingDelayedView view;
        view.portfolioName = dir.file("input.txt");
        {
            quote::LoadController loads;
            ASSERT_TRUE(loads.Start(std::make_unique<quote::LoadnProcess>(
                *table, parser, view, quote::QuoteServer{"127.0.0.1", port}, kEndlessWaits)));
            // The load's first steps run; then it waits in the exchange of its first batch.
            ASSERT_TRUE(testsupport::WaitFor([&] {
                return c.waiting() || (!view.statuses.empty() &&
                                       view.statuses.back() == "Connecting to remote server");
            }));
            testsupport::SpinEvents(100);
            EXPECT_TRUE(loads.Running());
            EXPECT_FALSE(loads.Start(std::make_unique<quote::LoadnProcess>(
                *table, parser, view, quote::QuoteServer{"127.0.0.1", port}, kEndlessWaits)))
                << "one load at a time";
            loads.StopAndJoin();
            EXPECT_FALSE(loads.Running());
        }
        EXPECT_EQ(platform::TThread::RunningCount(), 0);
        EXPECT_FALSE(view.outcome.has_value()) << "a stopped load asks nothing more of the window";
        EXPECT_EQ(platform::SocketLayerStartCount(), startsBefore);
        silent.reset();
        full.reset();
        closed.reset();
        EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore);
    }
}

}  // namespace
