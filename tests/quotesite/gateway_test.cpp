// The site as a gateway to a live quote source: the real quotesite with --source stooq, talking
// to a stand-in upstream on 127.0.0.1 that replays recorded-shape answers and faults.
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SiteProbe.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace sitetest;

constexpr char kHeader[] = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n";
// 22:00 in Warsaw is 4:00pm in New York in December.
constexpr char kIbmRow[] = "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,181.1,3456789\r\n";
constexpr char kMsftRow[] = "MSFT.US,2026-12-15,21:59:58,410,415,409,412.5,411,22000000\r\n";
constexpr char kUnknownRow[] = "NOSUCH.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n";
// An index whose latest quote is from the session before: it shows its date.
constexpr char kDowRow[] = "^DJI,2026-12-14,22:30:00,48010,48100,47800,48000.12,47900.5,\r\n";

const QByteArray kPagePath = "/q/cq?s=IBM,MSFT,NOSUCH,%5EDJI&d=v1";
const std::vector<QByteArray> kPageSymbols = {"IBM", "MSFT", "NOSUCH", "^DJI"};

std::string Http(int status, const char* reason, const std::string& body,
                 const char* type = "text/csv") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

// The site as a gateway to the stand-in; extra options follow.
std::unique_ptr<testsupport::QuoteSiteProcess> Gateway(quint16 upstreamPort,
                                                       const QStringList& extra = {}) {
    return std::make_unique<testsupport::QuoteSiteProcess>(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        QStringList{"--source", "stooq", "--upstream",
                    QStringLiteral("http://127.0.0.1:%1").arg(upstreamPort)} +
            extra);
}

// The words a delayed-quote reader takes for a symbol (symbol, time, zone, price, change,
// percent, volume), or none when the symbol is not on the page.
QList<QByteArray> DelayedWords(const QByteArray& page, const QByteArray& symbol) {
    const QByteArray text = FilterText(page, 0, page.size());
    const SymbolMatch match = FindSymbol(text, symbol);
    return match.at < 0 ? QList<QByteArray>() : Words(Snippet(text, match), 7);
}

struct UpstreamCase {
    const char* name;
    testsupport::RawReply reply;
    std::map<QByteArray, QByteArray> prices;  // quoted symbols and their price; others left out
    const char* logged;                       // in the site's log; empty: no fault logged
};

TEST(Gateway, RecordedShapeAnswersAndFaultsOfTheUpstream) {
    const std::string normal = std::string(kHeader) + kIbmRow + kMsftRow + kUnknownRow + kDowRow;
    const std::vector<UpstreamCase> cases = {
        {"normal",
         {Http(200, "OK", normal)},
         {{"IBM", "182.34"}, {"MSFT", "412.50"}, {"^DJI", "48000.12"}},
         ""},
        {"N/D rows",
         {Http(200, "OK",
               std::string(kHeader) + kIbmRow + "MSFT.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n" +
                   kUnknownRow + "^DJI,N/D,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n")},
         {{"IBM", "182.34"}},
         ""},
        {"mixed case",
         {Http(200, "OK",
               "SYMBOL,date,TIME,open,High,low,CLOSE,prev,VOLUME\nibm.us,2026-12-15,22:00:05,1,"
               "2,1,182.34,181.1,100\nMsft.Us,2026-12-15,22:00:05,1,2,1,412.5,411,100\n")},
         {{"IBM", "182.34"}, {"MSFT", "412.50"}},
         ""},
        {"missing columns",
         {Http(200, "OK", "Symbol,Date,Close\nIBM.US,2026-12-15,182.34\nMSFT.US,,412.5\n")},
         {{"IBM", "182.34"}, {"MSFT", "412.50"}},
         ""},
        {"extra columns in another order",
         {Http(200, "OK",
               "Name,Close,Symbol,Open,Date,Time,Extra,Prev,Volume\nIBM,182.34,IBM.US,1,"
               "2026-12-15,22:00:05,x,181.1,5\n\"Microsoft, Inc.\",412.5,MSFT.US,1,2026-12-15,"
               "22:00:05,y,411,6\n")},
         {{"IBM", "182.34"}, {"MSFT", "412.50"}},
         ""},
        {"an HTML page",
         {Http(200, "OK", "<!DOCTYPE html><html><body>Service unavailable</body></html>",
               "text/html")},
         {},
         "an HTML page instead of CSV"},
        {"the daily limit text",
         {Http(200, "OK", "Exceeded the daily hits limit")},
         {},
         "daily request limit"},
        {"an empty body", {Http(200, "OK", "")}, {}, "an empty answer"},
        {"garbage", {Http(200, "OK", "\x01\x02\x03 not, a, quote\n\x7f\x7f")}, {}, "not quote CSV"},
        {"markup in a figure",
         {Http(200, "OK",
               std::string(kHeader) + kIbmRow +
                   "MSFT.US,2026-12-15,22:00:05,1,2,1,<script>x</script>,411,100\r\n")},
         {{"IBM", "182.34"}},
         "skipped 1 unreadable row"},
        {"500", {Http(500, "Internal Server Error", "oops")}, {}, "HTTP 500"},
        {"429", {Http(429, "Too Many Requests", "slow down")}, {}, "HTTP 429"},
        {"a reset connection", {"", 0, true, true}, {}, "network error"},
    };
    for (const UpstreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RawServer upstream(c.reply);
        auto site = Gateway(upstream.port());
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes);
        ASSERT_EQ(reply.status, 200);
        EXPECT_FALSE(reply.body.contains("<script")) << "upstream text never reaches the page";
        // A failed upstream leaves every symbol listed without figures, and says why.
        const bool upstreamFailed = c.prices.empty() && *c.logged != '\0';
        EXPECT_TRUE(reply.body.startsWith("<!--quote-source kind=live name=Stooq"));
        EXPECT_EQ(reply.body.contains(" trouble=127.0.0.1%20unreachable%20since%20"),
                  upstreamFailed);
        for (const QByteArray& symbol : kPageSymbols) {
            const QList<QByteArray> words = DelayedWords(reply.body, symbol);
            const auto expected = c.prices.find(symbol);
            if (expected == c.prices.end() && upstreamFailed) {
                EXPECT_EQ(words.mid(0, 5), (QList<QByteArray>{symbol, "N/A", "N/A", "N/A", "N/A"}))
                    << symbol.toStdString() << " is listed as unavailable";
                continue;
            }
            if (expected == c.prices.end()) {
                EXPECT_TRUE(words.isEmpty()) << symbol.toStdString() << " is left out";
                continue;
            }
            ASSERT_GE(words.size(), 2) << symbol.toStdString();
            EXPECT_TRUE(words.contains(expected->second))
                << symbol.toStdString() << ": " << words.join(' ').toStdString();
        }
        site->stop();
        const QString log = site->standardError();
        if (*c.logged == '\0') {
            EXPECT_FALSE(log.contains(QStringLiteral("failed"))) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.toStdString();
        }
        // One upstream request for the page's four symbols, in the source's own names (the HTTP
        // layer itself may try a reset connection again).
        const auto requests = upstream.requests();
        ASSERT_GE(requests.size(), 1u);
        if (!c.reply.reset) {
            EXPECT_EQ(requests.size(), 1u);
        }
        EXPECT_NE(requests[0].find("GET /q/l/?s=ibm.us+msft.us+nosuch.us+%5Edji&f=sd2t2ohlcpv&h&"
                                   "e=csv HTTP/1.1"),
                  std::string::npos)
            << requests[0];
    }
}

TEST(Gateway, TimesAreNewYorkTimeAndEarlierSessionsShowTheirDate) {
    testsupport::RawServer upstream(testsupport::RawReply{
        Http(200, "OK", std::string(kHeader) + kIbmRow + kMsftRow + kUnknownRow + kDowRow)});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const QByteArray page = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes).body;
    const QList<QByteArray> ibm = DelayedWords(page, "IBM");
    ASSERT_EQ(ibm.size(), 7);
    EXPECT_EQ(ibm.mid(1),
              (QList<QByteArray>{"4:00pm", "ET", "182.34", "1.24", "+0.68%", "3,456,789"}));
    EXPECT_EQ(DelayedWords(page, "MSFT").value(1), "3:59pm");
    const QList<QByteArray> dow = DelayedWords(page, "^DJI");
    EXPECT_EQ(dow.mid(0, 4), (QList<QByteArray>{"^DJI", "12/14", "ET", "48000.12"}));
}

TEST(Gateway, CachesBacksOffAndKeepsOldQuotesWhenTheUpstreamFails) {
    // The first answer is good; every later one fails.
    testsupport::RawServerOptions options;
    options.responder = [](int index, const std::string&) {
        return testsupport::RawReply{
            index == 0 ? Http(200, "OK", std::string(kHeader) + kIbmRow + kMsftRow)
                       : Http(503, "Service Unavailable", "down")};
    };
    testsupport::RawServer upstream(options);
    const QByteArray path = "/q/cq?s=IBM,MSFT&d=e";
    {
        // Within the refresh time a page costs no upstream request.
        auto site = Gateway(upstream.port());
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        QByteArray first;
        for (int i = 0; i < 5; ++i) {
            const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(path)).bytes);
            ASSERT_EQ(reply.status, 200);
            EXPECT_TRUE(reply.body.contains("412.50"));
            // Bid, ask and after-hours are not given by this source.
            EXPECT_EQ(reply.body.count("N/A"), 6);
        }
        EXPECT_EQ(upstream.connections(), 1);
    }
    {
        // Always stale: the failure keeps the cached quotes with their old time, and the next
        // pages within the pause ask upstream nothing.
        testsupport::RawServerOptions sequence;
        sequence.responder = options.responder;
        testsupport::RawServer again(sequence);
        auto site = Gateway(again.port(), {"--refresh-seconds", "0"});
        ASSERT_TRUE(site->started()) << site->failure().toStdString();
        const QByteArray fresh =
            ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes).body;
        EXPECT_EQ(DelayedWords(fresh, "IBM").value(1), "4:00pm");
        for (int i = 0; i < 3; ++i) {
            const QByteArray stale =
                ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes).body;
            EXPECT_EQ(DelayedWords(stale, "IBM").mid(1, 3),
                      (QList<QByteArray>{"4:00pm", "ET", "182.34"}));
            EXPECT_EQ(DelayedWords(stale, "MSFT").value(3), "412.50");
        }
        EXPECT_EQ(again.connections(), 2) << "one try after the first answer, then the pause";
        site->stop();
        const QStringList faults = site->standardError().split('\n').filter("HTTP 503");
        EXPECT_EQ(faults.size(), 1) << site->standardError().toStdString();
    }
}

TEST(Gateway, AStalledUpstreamNeverHoldsAClientPastItsTimeLimit) {
    // Headers and the start of a body, then nothing more for longer than the limit.
    testsupport::RawServer upstream(testsupport::RawReply{
        "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: 100000\r\n\r\n" +
            std::string(kHeader) + kIbmRow,
        20000});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    QElapsedTimer timer;
    timer.start();
    const HttpReply reply = ParseReply(Exchange(site->port(), ReaderRequest(kPagePath)).bytes);
    const qint64 waited = timer.elapsed();
    EXPECT_EQ(reply.status, 200);
    EXPECT_LE(waited, 11000 + 500) << "the upstream limit plus one second, with slack";
    // Listed without figures: the source could not answer, which is not "unknown".
    EXPECT_EQ(DelayedWords(reply.body, "IBM").mid(0, 5),
              (QList<QByteArray>{"IBM", "N/A", "N/A", "N/A", "N/A"}));
    EXPECT_TRUE(reply.body.contains(" unavailable=IBM,"));
    site->stop();
    EXPECT_TRUE(site->standardError().contains("no complete answer within 10 s"))
        << site->standardError().toStdString();
}

TEST(Gateway, UnmappableSymbolsAreUnknownAndNeverAskedFor) {
    testsupport::RawServer upstream(
        testsupport::RawReply{Http(200, "OK", std::string(kHeader) + kIbmRow)});
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const HttpReply reply = ParseReply(
        Exchange(site->port(), ReaderRequest("/q/cq?s=%5EFOO,A%26B,IBM,%3Cb%3E&d=e")).bytes);
    ASSERT_EQ(reply.status, 200);
    EXPECT_FALSE(DelayedWords(reply.body, "IBM").isEmpty());
    EXPECT_FALSE(reply.body.contains("FOO"));
    EXPECT_FALSE(reply.body.contains("<B>"));
    EXPECT_FALSE(reply.body.contains("&lt;B"));
    ASSERT_EQ(upstream.requests().size(), 1u);
    EXPECT_NE(upstream.requests()[0].find("?s=ibm.us&"), std::string::npos)
        << upstream.requests()[0];
}

TEST(Gateway, ChartPageDrawsTheDailyHistory) {
    std::string history = "Date,Open,High,Low,Close,Volume\n";
    QDate day(2025, 1, 1);
    for (int i = 0; i < 500; ++i, day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5) {
            history += day.toString(Qt::ISODate).toStdString() + ",1,2,1," +
                       std::to_string(100 + i % 37) + ".25," + std::to_string(1000 + i) + "\n";
        }
    }
    testsupport::RawServerOptions options;
    options.responder = [&history](int, const std::string& request) {
        if (request.find("/q/d/l/?s=ibm.us&i=d") != std::string::npos) {
            return testsupport::RawReply{Http(200, "OK", history)};
        }
        return testsupport::RawReply{Http(200, "OK", "No data")};
    };
    testsupport::RawServer upstream(options);
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    const HttpReply chart =
        ParseReply(Exchange(site->port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes);
    ASSERT_EQ(chart.status, 200);
    EXPECT_TRUE(chart.body.contains("<polyline"));
    EXPECT_TRUE(chart.body.contains("Previous close"));
    EXPECT_TRUE(chart.body.contains("<title>"));
    // The last year before the newest day only.
    EXPECT_FALSE(chart.body.contains("Jan 1 2025"));
    EXPECT_FALSE(chart.body.contains("Jan 2 2025"));
    EXPECT_TRUE(chart.body.contains("May 15 2026"));
    // Asked again the same day: from the cache.
    EXPECT_EQ(ParseReply(Exchange(site->port(), ReaderRequest("/q/bc?s=IBM&t=1y")).bytes).body,
              chart.body);
    EXPECT_EQ(upstream.connections(), 1);
    EXPECT_EQ(ParseReply(Exchange(site->port(), ReaderRequest("/q/bc?s=NOSUCH&t=1y")).bytes).status,
              404);
}

// Ticklane's own loaders through the gateway: every known symbol quoted, the others not found.
TEST(Gateway, TicklaneListsQuotesThroughTheGateway) {
    testsupport::RawServerOptions options;
    options.responder = [](int, const std::string& request) {
        std::string body = kHeader;
        for (const auto& [name, row] : std::vector<std::pair<std::string, std::string>>{
                 {"ibm.us", kIbmRow}, {"msft.us", kMsftRow}, {"%5Edji", kDowRow}}) {
            if (request.find(name) != std::string::npos) {
                body += row;
            }
        }
        return testsupport::RawReply{Http(200, "OK", body)};
    };
    testsupport::RawServer upstream(options);
    auto site = Gateway(upstream.port());
    ASSERT_TRUE(site->started()) << site->failure().toStdString();
    testsupport::TempDir dir;
    dir.write("input.txt", "IBM\nNOSUCH\nMSFT\n^DJI\nQQQQQ\n");
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real-time" : "delayed");
        QProcess ticklane;
        ticklane.setWorkingDirectory(QString::fromStdString(dir.path()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        ticklane.setProcessEnvironment(environment);
        QStringList arguments{"--quote-host", site->hostPort(), "--print"};
        if (realTime) {
            arguments << "--realtime";
        }
        ticklane.start(QStringLiteral(TICKLANE_BIN), arguments << "input.txt");
        ASSERT_TRUE(ticklane.waitForFinished(60000));
        EXPECT_EQ(ticklane.exitCode(), 0) << ticklane.readAllStandardError().toStdString();
        const QList<QByteArray> lines = ticklane.readAllStandardOutput().split('\n');
        ASSERT_GE(lines.size(), 5);
        const char* expected[] = {"IBM", "NOSUCH", "MSFT", "^DJI", "QQQQQ"};
        for (int i = 0; i < 5; ++i) {
            const QByteArray& line = lines[i];
            SCOPED_TRACE(line.toStdString());
            EXPECT_TRUE(line.startsWith(expected[i]));
            const bool known = i == 0 || i == 2 || i == 3;
            const bool notFound = realTime ? line.contains("N/A") && !line.contains("ET")
                                           : line.contains("symbol not");
            EXPECT_EQ(notFound, !known);
        }
        if (!realTime) {
            // IBM and ^DJI rose, MSFT rose; the two unknown symbols count as unchanged.
            EXPECT_EQ(lines[5].simplified(), "Adv 3 Decl 0 UnChg 2");
        }
    }
    EXPECT_EQ(upstream.connections(), 1) << "the second load came from the cache";
}

}  // namespace
