// The day's path as Ticklane reads it: the CSV of /q/day, the figures of the chart page, and the
// worker that fetches both from the real quote site (and from stand-ins that fail).
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"
#include "quote/ChartPageReader.h"
#include "quote/DayPath.h"
#include "quote/DayPathFetch.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

constexpr std::int64_t kCent = 100;  // in hundredths of a cent

TEST(DayPathCsv, ReadsTheSitesLinesAndRefusesAnythingElseWhole) {
    const platform::Result<quote::DayPath> read = quote::ReadDayPath(
        "time,price,volume\r\n2026-12-15T09:30:00-05:00,222.61,11970\r\n"
        "2026-12-15T16:00:00-05:00,1599.46,\r\n");
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read.value().points.size(), 2U);
    const quote::DayPoint& open = read.value().points[0];
    EXPECT_EQ(open.date, "2026-12-15");
    EXPECT_EQ(open.minuteOfDay, 9 * 60 + 30);
    EXPECT_EQ(open.price, 22261 * kCent);
    EXPECT_EQ(open.volume, 11970);
    EXPECT_EQ(read.value().points[1].minuteOfDay, 16 * 60);
    EXPECT_EQ(read.value().points[1].price, 159946 * kCent);
    EXPECT_FALSE(read.value().points[1].volume.has_value());
    EXPECT_TRUE(quote::ReadDayPath("time,price,volume\n").value().points.empty());

    const struct {
        const char* csv;
        const char* says;
    } refused[] = {
        {"", "empty"},
        {"<html>404 Not Found</html>", "header"},
        {"time,price,volume\n2026-12-15T09:30:00-05:00,222.61\n", "three fields"},
        {"time,price,volume\n09:30,222.61,1\n", "time and a price"},
        {"time,price,volume\n2026-12-15T25:30:00-05:00,222.61,1\n", "time and a price"},
        {"time,price,volume\n2026-12-15T09:30:00-05:00,N/A,1\n", "time and a price"},
        {"time,price,volume\n2026-12-15T09:30:00-05:00,-1.00,1\n", "time and a price"},
        {"time,price,volume\n2026-12-15T09:30:00-05:00,1.00,-5\n", "volume"},
        {"time,price,volume\n2026-12-15T09:31:00-05:00,1,1\n2026-12-15T09:30:00-05:00,1,1\n",
         "not later"},
        {"time,price,volume\n2026-12-14T15:59:00-05:00,1,1\n2026-12-15T09:30:00-05:00,1,1\n",
         "second date"},
    };
    for (const auto& c : refused) {
        const platform::Result<quote::DayPath> bad = quote::ReadDayPath(c.csv);
        EXPECT_FALSE(bad.ok()) << c.csv;
        EXPECT_NE(bad.error().find(c.says), std::string::npos) << c.csv << ": " << bad.error();
    }
}

TEST(DayPathCsv, RequestPathsAndClockTimes) {
    EXPECT_EQ(quote::DayPathRequest(" IBM "), "/q/day?s=IBM");
    EXPECT_EQ(quote::DayPathRequest("BRK.B"), "/q/day?s=BRK.B");
    EXPECT_EQ(quote::DayPathRequest("A&d=e"), "/q/day?s=A%26d%3De");
    EXPECT_EQ(quote::DayPathRequest("   "), "");
    const std::pair<int, const char*> times[] = {
        {0, "12:00am"}, {570, "9:30am"}, {720, "12:00pm"}, {870, "2:30pm"}, {1439, "11:59pm"}};
    for (const auto& [minute, text] : times) {
        EXPECT_EQ(quote::ClockTimeText(minute), text) << minute;
    }
}

TEST(ChartPageReader, TakesTheDaysFromTheTipsAndRefusesAPageWithout) {
    const char* page =
        "<!--quote-source kind=live name=Stooq --><html><body><h2>AT&amp;T Inc. (T)</h2>"
        "<p>Previous close: <b>24.50</b></p><svg><g><rect><title>Mon Dec 14 2026: close 24.50, "
        "volume 1,234,567</title></rect><rect><title>Tue Dec 15 2026: close N/A, volume 3"
        "</title></rect><rect><title>Tue Dec 15 2026: close 25.10, volume 0</title></rect>"
        "</g></svg></body></html>";
    const platform::Result<quote::YearChart> chart = quote::ReadChartPage(page);
    ASSERT_TRUE(chart.ok()) << chart.error();
    EXPECT_EQ(chart.value().heading, "AT&T Inc. (T)");
    EXPECT_EQ(chart.value().previousClose, 2450 * kCent);
    EXPECT_EQ(chart.value().source.kind, quote::SourceKind::Live);
    EXPECT_EQ(chart.value().source.name, "Stooq");
    ASSERT_EQ(chart.value().days.size(), 2U) << "the tip without a close is skipped";
    EXPECT_EQ(chart.value().days[0].date, "Mon Dec 14 2026");
    EXPECT_EQ(chart.value().days[0].volume, 1234567);
    EXPECT_EQ(chart.value().days[1].close, 2510 * kCent);

    for (const char* other : {"", "<html><head><title>404 Not Found</title></head></html>",
                              "<html><svg></svg></html>"}) {
        EXPECT_FALSE(quote::ReadChartPage(other).ok()) << other;
    }
}

// Runs one fetch and waits for what it hands over.
struct FetchRun {
    std::atomic<bool> done{false};
    quote::DayPathResults results;

    void Run(const quote::QuoteServer& server, std::vector<std::string> symbols, std::string chart,
             quote::ExchangeTiming timing = {}) {
        quote::DayPathFetch fetch(
            server, std::move(symbols), std::move(chart),
            [this](quote::DayPathResults got) {
                results = std::move(got);
                done = true;
            },
            timing);
        fetch.Start();
        fetch.Join();
    }
};

TEST(DayPathFetch, BringsTheDaysAndTheChartFromTheRealSite) {
    testsupport::TempDir dir;
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {QStringLiteral("--history-db"), QString::fromStdString(dir.file("h.sqlite"))});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    FetchRun run;
    run.Run({"127.0.0.1", site.port()}, {"IBM", "NOSUCH", " "}, "IBM");
    ASSERT_TRUE(run.done);
    ASSERT_TRUE(run.results.chart.has_value());
    ASSERT_TRUE(*run.results.chart) << run.results.chart->error();
    const quote::YearChart& chart = run.results.chart->value();
    EXPECT_EQ(chart.heading, "International Business Machines (IBM)");
    EXPECT_EQ(chart.days.size(), 52U * 5 + 1);
    EXPECT_EQ(chart.days.back().date, "Tue Dec 15 2026");
    EXPECT_TRUE(chart.previousClose.has_value());
    EXPECT_EQ(chart.source.kind, quote::SourceKind::Simulated);

    ASSERT_EQ(run.results.days.size(), 3U);
    ASSERT_TRUE(run.results.days[0].path) << run.results.days[0].path.error();
    const std::vector<quote::DayPoint>& points = run.results.days[0].path.value().points;
    ASSERT_EQ(points.size(), 301U);  // 9:30 to the clock's 2:30pm
    EXPECT_EQ(points.back().minuteOfDay, 14 * 60 + 30);
    // The day ends where the year's last bar (the session so far) does.
    EXPECT_EQ(points.back().price, chart.days.back().close);
    ASSERT_TRUE(run.results.days[1].path);
    EXPECT_TRUE(run.results.days[1].path.value().points.empty());
    EXPECT_FALSE(run.results.days[2].path.ok()) << "a blank symbol is not asked for";
}

TEST(DayPathFetch, SaysWhyThereIsNoDayAndStopsAtOnceWhenAsked) {
    testsupport::QuoteSiteProcess notKept;  // --no-history
    ASSERT_TRUE(notKept.started()) << notKept.failure().toStdString();
    testsupport::RawServer gone({testsupport::RawReply{"", 0, true}});
    quote::ExchangeTiming quick;
    quick.connectTimeoutMs = 1000;
    quick.receiveIdleMs = 1000;
    quick.retryWaitMs = 10;
    const struct {
        quote::QuoteServer server;
        const char* says;
    } cases[] = {
        {{"127.0.0.1", notKept.port()}, "HTTP 404"},
        {{"127.0.0.1", gone.port()}, "cut short"},
        {{"host-" + std::string(64, 'x') + ".invalid", 80}, "cannot find the quote site"},
    };
    for (const auto& c : cases) {
        FetchRun run;
        run.Run(c.server, {"IBM"}, "", quick);
        ASSERT_TRUE(run.done) << c.says;
        ASSERT_EQ(run.results.days.size(), 1U);
        EXPECT_FALSE(run.results.days[0].path.ok()) << c.says;
        EXPECT_NE(run.results.days[0].path.error().find(c.says), std::string::npos)
            << run.results.days[0].path.error();
        EXPECT_FALSE(run.results.chart.has_value());
    }

    // A site that never answers: asked to stop, the fetch ends at once and hands nothing over.
    testsupport::RawServer stalled({testsupport::RawReply{"", 20000}});
    std::atomic<bool> handed{false};
    quote::DayPathFetch fetch({"127.0.0.1", stalled.port()}, {"IBM", "MSFT"}, "IBM",
                              [&handed](const quote::DayPathResults&) { handed = true; });
    fetch.Start();
    testsupport::SpinEvents(200);
    const auto asked = std::chrono::steady_clock::now();
    fetch.RequestStop();
    fetch.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_FALSE(handed);
}

}  // namespace
