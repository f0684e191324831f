// Loads and the socket layer at the same time: both tabs load together, one of them through short
// pages, and many threads start and release the socket layer. Run under ThreadSanitizer by
// scripts/sanitize (menu sorts during a load: tests/sort/sort_load_concurrency_test.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "platform/WorkerThread.h"
#include "support/FaultLoads.h"
#include "support/FaultSite.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"

namespace {

using testsupport::Tab;
using testsupport::TabLoad;

using testsupport::kQuickTiming;

int NotFound(const testsupport::LoadRecord& load) {
    int count = 0;
    for (const std::string& row : load.rows) {
        count += testsupport::RowIsNotFound(row) ? 1 : 0;
    }
    return count;
}

// Both loads started before either is waited for.
std::pair<testsupport::LoadRecord, testsupport::LoadRecord> LoadBothTabs(
    const std::string& portfolio, const quote::QuoteServer& server) {
    TabLoad delayed(Tab::Delayed, portfolio, server, kQuickTiming);
    TabLoad realTime(Tab::RealTime, portfolio, server, kQuickTiming);
    testsupport::WaitFor([&] { return delayed.ended() && realTime.ended(); }, 120000);
    delayed.Finish();
    realTime.Finish();
    return {delayed.record(), realTime.record()};
}

class LoadConcurrencyTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { site_ = std::make_unique<testsupport::QuoteSiteProcess>(); }
    static void TearDownTestSuite() { site_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(site_->started()) << site_->failure().toStdString();
        dir_.write("input.txt", testsupport::kListedPortfolio);
        startsBefore_ = platform::SocketLayerStartCount();
    }
    void TearDown() override {
        EXPECT_EQ(platform::SocketLayerStartCount(), startsBefore_);
        EXPECT_EQ(platform::TThread::RunningCount(), 0);
    }

    static inline std::unique_ptr<testsupport::QuoteSiteProcess> site_;
    testsupport::TempDir dir_;
    int startsBefore_ = 0;
};

TEST_F(LoadConcurrencyTest, BothTabsLoadTogetherFromTheQuoteSite) {
    const auto [delayed, realTime] =
        LoadBothTabs(dir_.file("input.txt"), {"127.0.0.1", site_->port()});
    for (const auto* load : {&delayed, &realTime}) {
        EXPECT_EQ(load->outcome, quote::LoadOutcome::Completed);
        EXPECT_TRUE(load->buttonEnabled);
        EXPECT_FALSE(load->offWindowThread);
        EXPECT_EQ(static_cast<int>(load->rows.size()), testsupport::kListedSymbols);
        EXPECT_EQ(NotFound(*load), 0);
    }
    // Each tab keeps its own capture file.
    EXPECT_FALSE(dir_.read("input_data_qt1.txt").empty());
    EXPECT_FALSE(dir_.read("input_data_qt2.txt").empty());
}

// The real-time requests get a short page; the delayed ones get the site's answer. The short
// pages' socket layer restarts must not disturb the other tab's exchanges.
TEST_F(LoadConcurrencyTest, ShortPagesOnOneTabLeaveTheOtherTabsLoadWhole) {
    testsupport::RawServerOptions options;
    const std::uint16_t sitePort = site_->port();
    options.responder = [sitePort](int, const std::string& request) {
        if (request.find("&d=e") != std::string::npos) {
            return testsupport::RawReply{testsupport::PageOfLength(1199)};
        }
        return testsupport::RawReply{testsupport::FetchRaw(sitePort, request)};
    };
    testsupport::RawServer server(options);
    const auto [delayed, realTime] =
        LoadBothTabs(dir_.file("input.txt"), {"127.0.0.1", server.port()});
    EXPECT_EQ(delayed.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(static_cast<int>(delayed.rows.size()), testsupport::kListedSymbols);
    EXPECT_EQ(NotFound(delayed), 0);
    EXPECT_EQ(realTime.outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(static_cast<int>(realTime.rows.size()), testsupport::kListedSymbols);
    EXPECT_EQ(NotFound(realTime), testsupport::kListedSymbols);
}

TEST(SocketLayerConcurrency, StartCountStaysBalancedAcrossThreads) {
    const int before = platform::SocketLayerStartCount();
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::atomic<int> lookupFailures{0};
    std::vector<std::thread> threads;
    // One start held throughout, so that lookups never meet a count of 0.
    ASSERT_TRUE(platform::StartSocketLayer());
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                platform::StartSocketLayer();
                std::uint8_t address[4];
                if (round % 100 == 0 && !platform::LookupHostIpv4("127.0.0.1", address)) {
                    ++lookupFailures;
                }
                platform::ReleaseSocketLayer();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(platform::SocketLayerStartCount(), before + 1);
    platform::ReleaseSocketLayer();
    EXPECT_EQ(platform::SocketLayerStartCount(), before);
    EXPECT_EQ(lookupFailures.load(), 0);
}

}  // namespace
