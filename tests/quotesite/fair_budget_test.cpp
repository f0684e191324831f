// The upstream budget shared fairly between client networks: one heavy user spends its share
// and what the others leave, never theirs; the others' pages keep their quotes.
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/MinuteBudget.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <QThread>

namespace {

using quotesite::MinuteBudget;
using namespace sitetest;

int Spend(MinuteBudget& budget, const QByteArray& client, int times, qint64 nowMs) {
    int spent = 0;
    for (int i = 0; i < times; ++i) {
        spent += budget.spend(client, nowMs) ? 1 : 0;
    }
    return spent;
}

TEST(FairBudget, NoNetworkSpendsAnothersShare) {
    constexpr char kLight[] = "192.0.2.0/24";
    constexpr char kHeavy[] = "198.51.100.0/24";
    {
        // Alone, a network may spend the whole minute.
        MinuteBudget budget("upstream", 20);
        EXPECT_EQ(Spend(budget, kHeavy, 30, 0), 20);
        EXPECT_EQ(budget.nextRoomMs(kHeavy, 1000), quotesite::kBudgetWindowMs);
    }
    // With a light user that asked lately, the heavy one spends its half and what the light one
    // has not used of its own: the light one's rest stays for it.
    MinuteBudget budget("upstream", 20);
    budget.noteAsked(kLight, 0);
    EXPECT_EQ(Spend(budget, kLight, 4, 0), 4);
    EXPECT_EQ(Spend(budget, kHeavy, 100, 1000), 10);
    EXPECT_EQ(Spend(budget, kLight, 6, 2000), 6);
    EXPECT_EQ(Spend(budget, kLight, 1, 2000), 0) << "the minute is spent";
    // A minute on, the window is empty again.
    EXPECT_EQ(Spend(budget, kHeavy, 100, quotesite::kBudgetWindowMs + 1000), 10);
    // A network quiet for long no longer keeps a share.
    const qint64 later = quotesite::kClientShareMemoryMs + 10 * quotesite::kBudgetWindowMs;
    EXPECT_EQ(Spend(budget, kHeavy, 100, later), 20);
}

// A page asked from a given loopback address (the caps and shares count by /24).
QByteArray PageFrom(quint16 port, const char* from, const QByteArray& path) {
    const int fd = ConnectLoopback(port, from);
    if (fd < 0) {
        return {};
    }
    SendAll(fd, ReaderRequest(path));
    return ParseReply(ReadToClose(fd).bytes).body;
}

// Cboe's answer for the symbol its request names, at the price given.
testsupport::RawReply CboeAnswer(const std::string& request, const std::string& price) {
    const size_t path = request.find("/quotes/");
    const size_t end = request.find(".json");
    if (path == std::string::npos || end == std::string::npos || end < path) {
        return {};  // a connection closed before its request
    }
    const std::string symbol = request.substr(path + 8, end - path - 8);
    const std::string body = R"({"data":{"symbol":")" + symbol + R"(","current_price":)" + price +
                             R"(,"prev_day_close":100.0,"bid":101.4,"ask":101.6,"volume":1000,)"
                             R"("last_trade_time":"2026-12-15T14:20:00"}})";
    return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

// The heavy user: A's four quotes are in the cache; B asks for 2,000 other symbols, a page of 50
// after the other. A's next pages, fresh from the cache and then asked upstream again, keep all
// four quotes, and no source rests for the budget B spent.
TEST(FairBudget, AHeavyUserNeverBlanksAnothersPage) {
    std::atomic<bool> later{false};  // the upstream's prices move: 101.50, then 102.50
    testsupport::RawServerOptions options;
    options.responder = [&later](int, const std::string& request) {
        return CboeAnswer(request, later ? "102.5" : "101.5");
    };
    testsupport::RawServer cboe(options);
    testsupport::QuoteSiteProcess site(QString::fromLatin1(testsupport::kDefaultClock),
                                       testsupport::kDefaultSeed,
                                       {"--source", "cboe", "--upstream",
                                        QStringLiteral("cboe=http://127.0.0.1:%1").arg(cboe.port()),
                                        "--upstream-per-minute", "40", "--refresh-seconds", "2"});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const QByteArray pageOfA = "/q/cq?s=IBM,MSFT,KO,GE&d=v1";
    // A's quotes at the price given.
    const auto pricedOfA = [&](const char* price) {
        return PageFrom(site.port(), "127.0.1.1", pageOfA).count(price);
    };
    ASSERT_EQ(pricedOfA(">101.50<"), 4);
    const auto heavyPages = [&](int first, int pages) {
        int priced = 0;
        for (int p = first; p < first + pages; ++p) {
            QByteArray path("/q/cq?s=");
            for (int i = 0; i < 50; ++i) {
                path.append(i > 0 ? "," : "").append("B" + QByteArray::number(p * 50 + i));
            }
            const QByteArray page = PageFrom(site.port(), "127.0.2.1", path + "&d=v1");
            priced += page.count(">101.50<") + page.count(">102.50<");
        }
        return priced;
    };
    const int heavy = heavyPages(0, 40);
    EXPECT_GT(heavy, 0);
    EXPECT_LE(heavy, 36) << "it spent beyond the others' share";
    EXPECT_EQ(pricedOfA(">101.50<"), 4) << "fresh quotes are served whatever the budget";
    // Past the refresh time A's quotes are asked upstream again, from A's share, which B left:
    // the new prices, not the old ones kept for want of budget.
    later = true;
    QThread::msleep(2500);
    heavyPages(40, 2);
    EXPECT_EQ(pricedOfA(">102.50<"), 4);
    const QByteArray metrics = PageFrom(site.port(), "127.0.1.1", "/metrics");
    EXPECT_TRUE(metrics.contains("quotesite_source_resting{source=\"cboe\"} 0"))
        << metrics.toStdString();
    EXPECT_EQ(site.stop(), 0);
}

}  // namespace
