// The real quotesite with --source nasdaq or cboe, talking to a stand-in upstream on 127.0.0.1
// that replays recorded-shape answers: the figures on the pages a reader scans, symbols a source
// does not know left out, and a blocked source whose symbols stay listed without figures.
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace sitetest;

std::string Http(int status, const char* reason, const std::string& body,
                 const char* type = "application/json") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

const std::string kNasdaqAfterHours =
    R"({"data":{"symbol":"IBM","companyName":"IBM Common Stock","marketStatus":"After-Hours",)"
    R"("primaryData":{"lastSalePrice":"$151.00","netChange":"+1.90","percentageChange":"+1.27%",)"
    R"("deltaIndicator":"up","lastTradeTimestamp":"Dec 15, 2026 5:30 PM ET","isRealTime":true,)"
    R"("bidPrice":"$150.95","askPrice":"$151.05","bidSize":"100","askSize":"200",)"
    R"("volume":"12,000"},"secondaryData":{"lastSalePrice":"$149.10","netChange":"-0.50",)"
    R"("percentageChange":"-0.33%","deltaIndicator":"down","lastTradeTimestamp":)"
    R"("Closed at Dec 15, 2026 4:00 PM ET","isRealTime":false,"bidPrice":"N/A",)"
    R"("askPrice":"N/A","bidSize":"N/A","askSize":"N/A","volume":"2,000,000"}},)"
    R"("message":null,"status":{"rCode":200}})";
const std::string kNasdaqUnknown =
    R"({"data":null,"message":null,"status":{"rCode":400,"bCodeMessage":[{"code":1001,)"
    R"("errorMessage":"Symbol not exists."}]}})";
const std::string kCboeFile =
    R"({"timestamp":"2026-12-15 14:30:05","data":{"symbol":"IBM","current_price":150.12,)"
    R"("price_change":1.02,"bid":150.1,"ask":150.14,"prev_day_close":149.1,"volume":1234567,)"
    R"("last_trade_time":"2026-12-15T14:07:31"}})";

// Answers each request by whether it names the unknown symbol.
testsupport::RawServerOptions StandIn(const std::string& known, const std::string& unknown) {
    testsupport::RawServerOptions options;
    options.responder = [known, unknown](int, const std::string& request) {
        return testsupport::RawReply{request.find("NOSUCH") != std::string::npos ? unknown : known};
    };
    return options;
}

std::unique_ptr<testsupport::QuoteSiteProcess> Gateway(const char* source, quint16 port) {
    return std::make_unique<testsupport::QuoteSiteProcess>(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        QStringList{"--source", source, "--upstream",
                    QStringLiteral("%1=http://127.0.0.1:%2").arg(source).arg(port)});
}

QByteArray Page(quint16 port, const char* kind) {
    const HttpReply reply =
        ParseReply(Exchange(port, ReaderRequest(QuotePath({"IBM", "NOSUCH"}, kind))).bytes);
    EXPECT_EQ(reply.status, 200);
    return reply.body;
}

// The items a reader takes for a symbol, or none when it is not on the page.
QList<QByteArray> ItemsOf(const QByteArray& page, const QByteArray& symbol, bool realTime) {
    const QByteArray text = FilterText(page, 0, page.size());
    const SymbolMatch match = FindSymbol(text, symbol);
    if (match.at < 0) {
        return {};
    }
    return realTime ? Items(Snippet(text, match), 7) : Words(Snippet(text, match), 7);
}

TEST(LiveGateway, NasdaqFillsTheRealTimePageWithBidAskAndAfterHours) {
    testsupport::RawServer upstream(
        StandIn(Http(200, "OK", kNasdaqAfterHours), Http(200, "OK", kNasdaqUnknown)));
    auto site = Gateway("nasdaq", upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const QByteArray page = Page(site->port(), "e");
    const QList<QByteArray> ibm = ItemsOf(page, "IBM", true);
    ASSERT_EQ(ibm.size(), 7) << page.toStdString();
    EXPECT_EQ(ibm[0], "IBM");
    EXPECT_EQ(ibm[2], "149.10");                                       // the regular close
    EXPECT_TRUE(ibm[3].startsWith("0.50 (")) << ibm[3].toStdString();  // its change
    EXPECT_TRUE(ibm[4].startsWith("1.90 (")) << ibm[4].toStdString();  // the after-hours move
    EXPECT_EQ(ibm[5], "150.95");
    EXPECT_EQ(ibm[6], "151.05");
    EXPECT_TRUE(ItemsOf(page, "NOSUCH", true).isEmpty());
    EXPECT_TRUE(page.contains("name=Nasdaq")) << "the page names its source";
}

TEST(LiveGateway, CboeFillsTheDelayedPage) {
    testsupport::RawServer upstream(StandIn(
        Http(200, "OK", kCboeFile),
        Http(403, "Forbidden", "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>",
             "application/xml")));
    auto site = Gateway("cboe", upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const QByteArray page = Page(site->port(), "v1");
    const QList<QByteArray> ibm = ItemsOf(page, "IBM", false);
    ASSERT_EQ(ibm.size(), 7) << page.toStdString();
    EXPECT_EQ(ibm[0], "IBM");
    EXPECT_EQ(ibm[3], "150.12");
    EXPECT_EQ(ibm[4], "1.02");
    EXPECT_TRUE(ItemsOf(page, "NOSUCH", false).isEmpty());
    const std::vector<std::string> requests = upstream.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].rfind("GET /api/global/delayed_quotes/quotes/", 0), 0U) << requests[0];
}

TEST(LiveGateway, ABlockedSourceKeepsItsSymbolsListedWithoutFigures) {
    testsupport::RawServer upstream(
        testsupport::RawReply{Http(429, "Too Many Requests", "slow down", "text/plain")});
    auto site = Gateway("nasdaq", upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const QByteArray page = Page(site->port(), "v1");
    const QList<QByteArray> ibm = ItemsOf(page, "IBM", false);
    ASSERT_GE(ibm.size(), 4) << page.toStdString();
    EXPECT_EQ(ibm.mid(0, 4), (QList<QByteArray>{"IBM", "N/A", "N/A", "N/A"}));
    // The pause after a block: a second page asks upstream nothing.
    const int asked = upstream.connections();
    Page(site->port(), "v1");
    EXPECT_EQ(upstream.connections(), asked);
    site->stop();
    EXPECT_TRUE(site->standardError().contains("HTTP 429")) << site->standardError().toStdString();
}

}  // namespace

// In the whole chain without keys, a symbol only a source that waits for its key names (^DJI,
// Stooq's alone) is listed without figures and the page says why; one every member asked and
// none knows is left out as unknown.
TEST(LiveGateway, ASymbolOnlyASourceWithoutItsKeyNamesIsListedNotUnknown) {
    testsupport::RawServer cboe(testsupport::RawReply{Http(403, "Forbidden", "", "text/plain")});
    testsupport::RawServer nasdaq(testsupport::RawReply{Http(200, "OK", kNasdaqUnknown)});
    testsupport::QuoteSiteProcess site(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        {"--source", "live", "--upstream",
         QStringLiteral("cboe=http://127.0.0.1:%1").arg(cboe.port()), "--upstream",
         QStringLiteral("nasdaq=http://127.0.0.1:%1").arg(nasdaq.port())});
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const QByteArray page =
        ParseReply(Exchange(site.port(), ReaderRequest("/q/cq?s=%5EDJI,QQQQQ&d=v1")).bytes).body;
    EXPECT_EQ(ItemsOf(page, "^DJI", false).mid(0, 3), (QList<QByteArray>{"^DJI", "N/A", "N/A"}));
    EXPECT_TRUE(ItemsOf(page, "QQQQQ", false).isEmpty()) << "unknown to every source asked";
    EXPECT_TRUE(page.contains(QByteArray("^DJI only from stooq, which needs its key")
                                  .toPercentEncoding(QByteArray(), "-")))
        << page.left(400).toStdString();
}
