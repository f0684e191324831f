// Both loaders against a server that misbehaves on purpose, one table of faults. Good pages come
// from the real quote site; the RawServer hands them out cut, delayed or altered. Every load must
// end with its defined outcome, "Get Quotes" enabled again, and no descriptor, thread or socket
// layer start left behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/SocketLayer.h"
#include "platform/WorkerThread.h"
#include "quote/QuoteTexts.h"
#include "support/FaultLoads.h"
#include "support/FaultSite.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"

namespace {

using testsupport::RawReply;
using testsupport::RawServerOptions;
using testsupport::Tab;

// Short waits, so that stalls end quickly; the bounds are the program's, only smaller.
constexpr quote::ExchangeTiming kFaultTiming{1000, 300, 100, 50};
const std::string kUnresolvableHost = std::string(70, 'a') + ".invalid";

enum class Rows { None, AllFound, AllNotFound, Any };

struct Fault {
    const char* name;
    // The misbehaving server's script, given a way to fetch the real answer to a request.
    std::function<RawServerOptions(const std::function<std::string(const std::string&)>&)> script;
    quote::LoadOutcome outcome;
    Rows rows;
    int connections = -1;       // connections the server must have seen (-1: any number)
    bool unresolvable = false;  // the load asks for a host that cannot be looked up
    quote::ExchangeTiming timing = kFaultTiming;
};

// A short page is fetched three times before its batch is given up: two batches.
constexpr int kThreeTimesTwo = 2 * quote::kShortPageAttempts;

std::string NotHttp() {
    std::mt19937 random(7);
    std::string bytes(5000, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random());
    }
    return bytes;
}

RawServerOptions Replying(RawReply reply) {
    RawServerOptions options;
    options.replies = {std::move(reply)};
    return options;
}

RawServerOptions Answering(std::function<RawReply(const std::string& page)> fault,
                           const std::function<std::string(const std::string&)>& site) {
    RawServerOptions options;
    options.responder = [fault, site](int, const std::string& request) {
        return fault(site(request));
    };
    return options;
}

const Fault kFaults[] = {
    {"ConnectionRefusedTwice", [](const auto&) { return RawServerOptions{}; },
     quote::LoadOutcome::ConnectionLost, Rows::None},
    // Nobody listens for the first 700 ms, when the first connect comes; the second attempt,
    // 1500 ms later, finds the listener.
    {"RefusedThenAccepted",
     [](const auto& site) {
         RawServerOptions options =
             Answering([](const std::string& page) { return RawReply{page}; }, site);
         options.refuseForMs = 700;
         return options;
     },
     quote::LoadOutcome::Completed,
     Rows::AllFound,
     2,
     false,
     {1000, 300, 1500, 50}},
    {"ResetInTheMiddleOfAPage",
     [](const auto& site) {
         return Answering(
             [](const std::string& page) {
                 return RawReply{page.substr(0, page.size() / 2), 0, true};
             },
             site);
     },
     quote::LoadOutcome::Completed, Rows::Any},
    {"StallAfterSomeBytes",
     [](const auto& site) {
         return Answering(
             [](const std::string& page) {
                 return RawReply{page.substr(0, 700), 5000};
             },
             site);
     },
     quote::LoadOutcome::Completed, Rows::AllNotFound, kThreeTimesTwo},
    // Not one byte in any attempt of a batch: a dead site, a lost connection after the first
    // batch's three attempts, whether it closes, resets or says nothing until the time limit.
    {"NoBytesAtAll", [](const auto&) { return Replying(RawReply{""}); },
     quote::LoadOutcome::ConnectionLost, Rows::None, quote::kShortPageAttempts},
    {"ResetBeforeAnyByte",
     [](const auto&) {
         return Replying(RawReply{"", 0, true});
     },
     quote::LoadOutcome::ConnectionLost, Rows::None, quote::kShortPageAttempts},
    {"SilentUntilTheReceiveLimit",
     [](const auto&) {
         return Replying(RawReply{"", 5000});
     },
     quote::LoadOutcome::ConnectionLost, Rows::None, quote::kShortPageAttempts},
    {"ShortPageOf1199Bytes",
     [](const auto&) { return Replying(RawReply{testsupport::PageOfLength(1199)}); },
     quote::LoadOutcome::Completed, Rows::AllNotFound, kThreeTimesTwo},
    {"MoreThan81920Bytes",
     [](const auto& site) {
         return Answering(
             [](const std::string& page) { return RawReply{page + std::string(90000, 'x')}; },
             site);
     },
     quote::LoadOutcome::Completed, Rows::AllFound, 2},
    // Not an HTTP answer: a failed page, fetched three times like a short one.
    {"BytesThatAreNotHttp", [](const auto&) { return Replying(RawReply{NotHttp()}); },
     quote::LoadOutcome::Completed, Rows::AllNotFound, kThreeTimesTwo},
    // A broken frame is a short page: never rows read from it.
    {"ChunkSizeLinesThatLie",
     [](const auto& site) {
         return Answering(
             [](const std::string& page) {
                 return RawReply{testsupport::LieAboutChunkSizes(page)};
             },
             site);
     },
     quote::LoadOutcome::Completed, Rows::AllNotFound, kThreeTimesTwo},
    // No attempt of the first batch can look the host up: the site is out of reach.
    {"UnresolvableHost", [](const auto&) { return RawServerOptions{}; },
     quote::LoadOutcome::ConnectionLost, Rows::None, 0, true},
};

class FaultMatrixTest : public ::testing::TestWithParam<std::tuple<Tab, Fault>> {
  protected:
    static void SetUpTestSuite() { site_ = std::make_unique<testsupport::QuoteSiteProcess>(); }
    static void TearDownTestSuite() { site_.reset(); }

    static std::string SiteAnswer(const std::string& request) {
        return testsupport::FetchRaw(site_->port(), request);
    }

    static inline std::unique_ptr<testsupport::QuoteSiteProcess> site_;
};

TEST_P(FaultMatrixTest, LoadEndsWithItsOutcomeAndLeavesNothingBehind) {
    ASSERT_TRUE(site_->started()) << site_->failure().toStdString();
    const auto& [tab, fault] = GetParam();
    testsupport::TempDir dir;
    dir.write("input.txt", testsupport::kListedPortfolio);

    const int fdsBefore = testsupport::OpenFdCount();
    const int startsBefore = platform::SocketLayerStartCount();
    testsupport::LoadRecord load;
    int connections = 0;
    {
        // Refused connections: a port that is bound but never listens.
        testsupport::ClosedPort closed;
        testsupport::RawServer server(fault.script(&FaultMatrixTest::SiteAnswer));
        const bool refused = std::string(fault.name) == "ConnectionRefusedTwice";
        const quote::QuoteServer target{fault.unresolvable ? kUnresolvableHost : "127.0.0.1",
                                        refused ? closed.port() : server.port()};
        load = testsupport::RunLoad(tab, dir.file("input.txt"), target, fault.timing);
        connections = server.connections();
    }

    ASSERT_TRUE(load.ended) << "the load did not end";
    EXPECT_EQ(load.outcome, fault.outcome);
    EXPECT_TRUE(load.buttonEnabled) << "Get Quotes stays disabled";
    ASSERT_GE(load.calls.size(), 2u);
    EXPECT_EQ(load.calls[load.calls.size() - 1].rfind("LoadEnded", 0), 0u);
    EXPECT_FALSE(load.offWindowThread);
    EXPECT_EQ(platform::TThread::RunningCount(), 0);
    EXPECT_EQ(platform::SocketLayerStartCount(), startsBefore);
    EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore) << "a descriptor was left open";

    int notFound = 0;
    for (const std::string& row : load.rows) {
        notFound += testsupport::RowIsNotFound(row) ? 1 : 0;
    }
    switch (fault.rows) {
        case Rows::None:
            EXPECT_TRUE(load.rows.empty());
            EXPECT_NE(std::find(load.statuses.begin(), load.statuses.end(),
                                std::string(quote::kStatusConnectionLost)),
                      load.statuses.end());
            break;
        case Rows::AllFound:
            EXPECT_EQ(static_cast<int>(load.rows.size()), testsupport::kListedSymbols);
            EXPECT_EQ(notFound, 0);
            break;
        case Rows::AllNotFound:
            EXPECT_EQ(static_cast<int>(load.rows.size()), testsupport::kListedSymbols);
            EXPECT_EQ(notFound, testsupport::kListedSymbols) << "first row: " << load.rows.front();
            break;
        case Rows::Any:
            EXPECT_EQ(static_cast<int>(load.rows.size()), testsupport::kListedSymbols);
            break;
    }
    if (fault.connections >= 0) {
        EXPECT_EQ(connections, fault.connections);
    }
}

INSTANTIATE_TEST_SUITE_P(BothLoaders, FaultMatrixTest,
                         ::testing::Combine(::testing::Values(Tab::Delayed, Tab::RealTime),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Tab::Delayed
                                                    ? "Delayed_"
                                                    : "RealTime_") +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
