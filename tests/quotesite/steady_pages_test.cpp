// A page its source says stays as it is goes out again from memory without asking the source;
// it is asked anew once a quote of it is due again, or once any source notes a change.
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <string>

namespace {

using namespace sitetest;

// Cboe's answer for the symbol its request names at the price given; 500 for KO.
testsupport::RawReply CboeAt(const std::string& request, const char* price) {
    const size_t path = request.find("/quotes/");
    const size_t end = request.find(".json");
    if (path == std::string::npos || end == std::string::npos || end < path) {
        return {};
    }
    const std::string symbol = request.substr(path + 8, end - path - 8);
    if (symbol == "KO") {
        return {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\ndown"};
    }
    const std::string body = R"({"data":{"symbol":")" + symbol + R"(","current_price":)" + price +
                             R"(,"prev_day_close":100.0,"last_trade_time":"2026-12-15T14:20:00"}})";
    return {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

TEST(SteadyPages, ASteadyPageIsAskedAnewWhenAQuoteIsDueOrASourceChanges) {
    std::atomic<bool> moved{false};
    testsupport::RawServerOptions options;
    options.responder = [&moved](int, const std::string& request) {
        return CboeAt(request, moved ? "102.5" : "101.5");
    };
    testsupport::RawServer cboe(options);
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "cboe", "--upstream",
         QStringLiteral("cboe=http://127.0.0.1:%1").arg(cboe.port()), "--refresh-seconds", "2"});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const auto page = [&](const char* symbols) {
        return ParseReply(
                   Exchange(site.port(), ReaderRequest(QByteArray("/q/cq?s=") + symbols + "&d=v1"))
                       .bytes)
            .body;
    };
    EXPECT_EQ(page("IBM,MSFT").count(">101.50<"), 2);
    const int asked = cboe.connections();
    const QByteArray steady = page("IBM,MSFT");
    EXPECT_EQ(page("IBM,MSFT"), steady);
    EXPECT_EQ(cboe.connections(), asked);
    moved = true;
    // A failure of another symbol is a change: the next page is written again, with the trouble.
    EXPECT_TRUE(page("KO").contains("unavailable=KO"));
    EXPECT_TRUE(page("IBM,MSFT").contains("trouble=")) << "the page from memory hid a failure";
    // Once the quotes are due again, they are asked again: the new prices, not the memory's.
    QThread::msleep(2200);
    EXPECT_EQ(page("IBM,MSFT").count(">102.50<"), 2);
    EXPECT_EQ(site.stop(), 0);
}

}  // namespace
