// Both loaders through a stand-in proxy that frames the quote site's answers its own way: every
// framing a proxy may choose gives exactly the rows and capture lines read straight from the
// site, and every broken framing gives short pages, never rows read from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "platform/WorkerThread.h"
#include "support/FaultLoads.h"
#include "support/QuoteSiteProcess.h"
#include "support/RechunkingProxy.h"

namespace {

using testsupport::Reframing;
using testsupport::Tab;

constexpr quote::ExchangeTiming kProxyTiming{2000, 2000, 50, 50};

const Reframing kReframings[] = {
    Reframing::TinyChunks,
    Reframing::HundredByteChunks,
    Reframing::Chunks0x200,
    Reframing::Chunks0x3e8,
    Reframing::ChunkExtensions,
    Reframing::Trailers,
    Reframing::OneChunk,
    Reframing::ContentLength,
    Reframing::UntilClose,
    Reframing::SizeLinesLie,
    Reframing::CutInsideAChunk,
    Reframing::NoLastChunk,
    Reframing::ContentLengthTooLong,
    Reframing::NotHexSize,
    Reframing::GzipCoding,
    Reframing::NotFound,
};

const char* CaptureSuffix(Tab tab) {
    return tab == Tab::Delayed ? "_data_qt1.txt" : "_data_qt2.txt";
}

struct Load {
    testsupport::LoadRecord record;
    std::string capture;
};

Load LoadThrough(Tab tab, std::uint16_t port, const quote::ExchangeTiming& timing,
                 int waitMs = 60000) {
    testsupport::TempDir dir;
    dir.write("input.txt", testsupport::kListedPortfolio);
    Load load;
    load.record =
        testsupport::RunLoad(tab, dir.file("input.txt"), {"127.0.0.1", port}, timing, waitMs);
    load.capture = dir.read(std::string("input") + CaptureSuffix(tab));
    return load;
}

class ReframedPagesTest : public ::testing::TestWithParam<std::tuple<Tab, Reframing>> {
  protected:
    static void SetUpTestSuite() { site_ = std::make_unique<testsupport::QuoteSiteProcess>(); }
    static void TearDownTestSuite() { site_.reset(); }

    static inline std::unique_ptr<testsupport::QuoteSiteProcess> site_;
};

TEST_P(ReframedPagesTest, GiveTheRowsOfTheSiteOrNoneAtAll) {
    ASSERT_TRUE(site_->started()) << site_->failure().toStdString();
    const auto& [tab, reframing] = GetParam();
    const Load straight = LoadThrough(tab, site_->port(), kProxyTiming);
    ASSERT_TRUE(straight.record.ended);
    ASSERT_EQ(static_cast<int>(straight.record.rows.size()), testsupport::kListedSymbols);

    testsupport::RechunkingProxy proxy(site_->port(), reframing);
    const Load proxied = LoadThrough(tab, proxy.port(), kProxyTiming);
    ASSERT_TRUE(proxied.record.ended);
    EXPECT_EQ(proxied.record.outcome, quote::LoadOutcome::Completed);
    if (!testsupport::IsBroken(reframing)) {
        EXPECT_EQ(proxied.record.rows, straight.record.rows);
        EXPECT_EQ(proxied.capture, straight.capture);
        EXPECT_EQ(proxy.connections(), 2);
        return;
    }
    // A broken frame is a short page: fetched three times, then its symbols are not found.
    ASSERT_EQ(static_cast<int>(proxied.record.rows.size()), testsupport::kListedSymbols);
    for (const std::string& row : proxied.record.rows) {
        EXPECT_TRUE(testsupport::RowIsNotFound(row)) << row;
    }
    EXPECT_EQ(proxy.connections(), 2 * quote::kShortPageAttempts);
}

INSTANTIATE_TEST_SUITE_P(BothLoaders, ReframedPagesTest,
                         ::testing::Combine(::testing::Values(Tab::Delayed, Tab::RealTime),
                                            ::testing::ValuesIn(kReframings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == Tab::Delayed
                                                    ? "Delayed_"
                                                    : "RealTime_") +
                                    testsupport::ReframingName(std::get<1>(info.param));
                         });

// A proxy that keeps its connections open after each answer (as nginx does in front of a site)
// costs the load nothing: reading stops at the end of each body. With the receive gap and the
// page limit at a minute, a load that waited on an open connection could not end in time.
TEST(ReframedPages, AProxyThatKeepsTheConnectionOpenCostsNothing) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    quote::ExchangeTiming patient = kProxyTiming;
    patient.receiveIdleMs = 60000;
    patient.pageLimitMs = 60000;
    for (const Reframing reframing : {Reframing::Chunks0x200, Reframing::ContentLength}) {
        SCOPED_TRACE(testsupport::ReframingName(reframing));
        testsupport::RechunkingProxy proxy(site.port(), reframing, 60000);
        const Load load = LoadThrough(Tab::Delayed, proxy.port(), patient, 20000);
        ASSERT_TRUE(load.record.ended) << "the load waited on a connection kept open";
        EXPECT_EQ(static_cast<int>(load.record.rows.size()), testsupport::kListedSymbols);
        for (const std::string& row : load.record.rows) {
            EXPECT_FALSE(testsupport::RowIsNotFound(row)) << row;
        }
        EXPECT_TRUE(testsupport::WaitFor([&] { return proxy.clientHangUps() == 2; }, 5000))
            << "the client should hang up first";
    }
}

}  // namespace
