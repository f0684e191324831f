// The chart page of the live chain: a year of daily bars from the first source that has a
// history (Cboe's daily historical chart files, key-less), the page saying which source drew it;
// or, when none could, a page saying so and why, source by source.
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sitetest;

// Cboe's stand-in: its chart file of IBM's year, and a quote file whose previous close is the
// year's last close.
testsupport::RawReply CboeFiles(int, const std::string& request) {
    if (request.find("/api/global/delayed_quotes/charts/historical/IBM.json") !=
        std::string::npos) {
        return testsupport::RawReply{testsupport::FixtureAnswer("cboe", "history")};
    }
    if (request.find("/api/global/delayed_quotes/quotes/IBM.json") != std::string::npos) {
        return testsupport::RawReply{testsupport::HttpAnswer(
            200, "OK",
            R"({"data":{"symbol":"IBM","current_price":341.02,"prev_day_close":339.14,)"
            R"("price_change":1.88,"last_trade_time":"2026-12-16T11:07:31"}})")};
    }
    return testsupport::RawReply{testsupport::FixtureAnswer("cboe", "access-denied")};
}

TEST(LiveCharts, AYearOfBarsFromTheFirstSourceWithAHistoryNamedOnThePage) {
    testsupport::SourceStandIn cboe(CboeFiles);
    testsupport::SourceStandIn nasdaq("nasdaq", "quote");
    for (const char* chain : {"live", "nasdaq,cboe"}) {
        SCOPED_TRACE(chain);
        testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock),
                                           testsupport::kDefaultSeed,
                                           {"--source", chain, "--upstream", cboe.upstream("cboe"),
                                            "--upstream", nasdaq.upstream("nasdaq")});
        ASSERT_TRUE(site.started()) << site.failure().toStdString();
        const HttpReply chart =
            ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes);
        ASSERT_EQ(chart.status, 200) << chart.body.toStdString();
        // Nasdaq has no history: the chart is Cboe's, whatever the order.
        EXPECT_TRUE(chart.body.startsWith("<!--quote-source kind=live name=Cboe"))
            << chart.body.left(200).toStdString();
        EXPECT_TRUE(chart.body.contains("Daily closes from <b>Cboe</b>"));
        EXPECT_TRUE(chart.body.contains("<polyline"));
        EXPECT_TRUE(chart.body.contains("Dec 16 2025 to Dec 15 2026"))
            << "a year, none after today";
        EXPECT_TRUE(chart.body.contains("Last close shown: <b>339.14</b>"));
        EXPECT_TRUE(chart.body.contains("Previous close: <b>339.14</b>"));
        // A second look the same day comes from the cache.
        const int asked = cboe.connections();
        EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes).body,
                  chart.body);
        EXPECT_EQ(cboe.connections(), asked);
    }
}

TEST(LiveCharts, WhenNoSourceCanDrawOneThePageSaysWhy) {
    testsupport::SourceStandIn cboe([](int, const std::string&) {
        return testsupport::RawReply{
            testsupport::HttpAnswer(500, "Internal Server Error", "down", "text/plain")};
    });
    testsupport::SourceStandIn nasdaq("nasdaq", "quote");
    testsupport::SourceStandIn tiingo("tiingo", "invalid-token");
    testsupport::TempDir dir;
    const std::string keys = dir.file("keys");
    ASSERT_EQ(::mkdir(keys.c_str(), 0700), 0);
    dir.write("keys/tiingo", "a-token-tiingo-refuses\n");
    ASSERT_EQ(::chmod(dir.file("keys/tiingo").c_str(), 0600), 0);
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "live", "--keys-dir", QString::fromStdString(keys), "--upstream",
         cboe.upstream("cboe"), "--upstream", nasdaq.upstream("nasdaq"), "--upstream",
         tiingo.upstream("tiingo")});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const HttpReply chart =
        ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes);
    EXPECT_EQ(chart.status, 502);
    const QByteArray text = chart.body.simplified();
    for (const char* said :
         {"No source could draw a chart of IBM: ", "cboe: 127.0.0.1 has failed since ",
          "HTTP 500 Internal Server Error", "nasdaq: Nasdaq gives no daily history",
          "tiingo: Tiingo does not accept the key; check it in Options &gt; Quote Source",
          "Try again in a minute."}) {
        EXPECT_TRUE(text.contains(said)) << said << " in " << text.toStdString();
    }
    EXPECT_FALSE(text.contains("a-token-tiingo-refuses"));
}

// A source whose history failed says how on the chart page, also once an answer since (here a
// quote page) has ended the source's trouble and it is not asked again for a while.
TEST(LiveCharts, AHistoryThatFailedSaysHowAfterTheSourceAnswersAgain) {
    testsupport::SourceStandIn cboe([](int, const std::string& request) {
        if (request.find("/charts/historical/") != std::string::npos) {
            return testsupport::RawReply{
                testsupport::HttpAnswer(503, "Service Unavailable", "busy", "text/plain")};
        }
        return CboeFiles(0, request);
    });
    testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock),
                                       testsupport::kDefaultSeed,
                                       {"--source", "cboe", "--upstream", cboe.upstream("cboe")});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes).status,
              502);
    EXPECT_EQ(ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=MSFT&d=v1")).bytes).status,
              200);
    const HttpReply chart =
        ParseReply(Exchange(site.port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes);
    EXPECT_EQ(chart.status, 502);
    const QByteArray text = chart.body.simplified();
    EXPECT_TRUE(
        text.contains("No source could draw a chart of IBM: 127.0.0.1 failed for the "
                      "history of IBM: HTTP 503 Service Unavailable"))
        << text.toStdString();
}

}  // namespace
