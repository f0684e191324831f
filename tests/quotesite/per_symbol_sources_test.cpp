// The described source serving Nasdaq's and Cboe's descriptions in-process against stand-in
// upstreams on 127.0.0.1 that replay recorded-shape answers, refusals and faults: the figures and
// states a page gets, what each request is counted as, the cache and the pause after a failure,
// and the bounds on requests in flight.
#include "quotesite/sources/DescribedSource.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SourceAnswers.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using quotesite::QuoteState;
using testsupport::RawReply;
using testsupport::RawServer;
using testsupport::RawServerOptions;

constexpr int kTestTimeoutMs = 1000;

std::string Http(int status, const char* reason, const std::string& body,
                 const char* type = "application/json") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

std::string NasdaqSide(const char* price, const char* change, const char* time, const char* bid,
                       const char* ask) {
    return std::string("{\"lastSalePrice\":\"") + price + "\",\"netChange\":\"" + change +
           "\",\"percentageChange\":\"\",\"deltaIndicator\":\"\",\"lastTradeTimestamp\":\"" + time +
           "\",\"isRealTime\":true,\"bidPrice\":\"" + bid + "\",\"askPrice\":\"" + ask +
           "\",\"bidSize\":\"N/A\",\"askSize\":\"N/A\",\"volume\":\"1,000\"}";
}

std::string NasdaqAnswer(const char* status, const std::string& primary,
                         const std::string& secondary = "null") {
    return R"({"data":{"symbol":"IBM","companyName":"IBM Common Stock","marketStatus":")" +
           std::string(status) + R"(","primaryData":)" + primary + R"(,"secondaryData":)" +
           secondary + R"(},"message":null,"status":{"rCode":200}})";
}

const std::string kNasdaqUnknown =
    R"({"data":null,"message":null,"status":{"rCode":400,"bCodeMessage":[{"code":1001,)"
    R"("errorMessage":"Symbol not exists."}]}})";
const std::string kCboeFile =
    R"({"timestamp":"2026-12-16 11:22:05","data":{"symbol":"IBM","current_price":150.12,)"
    R"("price_change":1.02,"bid":150.1,"ask":150.14,"prev_day_close":149.1,"volume":1234567,)"
    R"("last_trade_time":"2026-12-16T11:07:31"}})";
const std::string kAccessDenied =
    R"(<?xml version="1.0" encoding="UTF-8"?><Error><Code>AccessDenied</Code>)"
    R"(<Message>Access Denied</Message></Error>)";
const std::string kBlockPage =
    "<HTML><HEAD>\n<TITLE>Access Denied</TITLE>\n</HEAD><BODY>\n<H1>Access Denied</H1>\nYou "
    "don't have permission to access this server.</BODY>\n</HTML>\n";

struct Expected {
    QuoteState state;
    std::optional<qint64> last;  // with the state Trades
    std::optional<qint64> bid;
    std::optional<qint64> ask;
    std::optional<qint64> afterHours;
};

struct SourceCase {
    const char* name;
    RawServerOptions upstream;
    Expected expected;
    std::map<QByteArray, qint64> results;  // upstream requests by result
    bool resting;
};

enum class Which { Nasdaq, Cboe };

std::unique_ptr<quotesite::DescribedSource> MakeSource(Which which, quint16 port) {
    quotesite::DescribedSettings settings;
    settings.description = sourcetest::BuiltInShared(which == Which::Nasdaq ? "nasdaq" : "cboe");
    settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    settings.timeoutMs = kTestTimeoutMs;
    return std::make_unique<quotesite::DescribedSource>(settings, quotesite::SiteClock{});
}

quotesite::QuoteBatch Ask(quotesite::QuoteSource& source, const std::vector<QByteArray>& symbols) {
    std::optional<quotesite::QuoteBatch> answer;
    source.quotes(quotesite::QuotePageKind::RealTime, symbols,
                  [&answer](quotesite::QuoteBatch batch) { answer = std::move(batch); });
    EXPECT_TRUE(testsupport::WaitFor([&answer] { return answer.has_value(); }, 5000));
    return answer.value_or(quotesite::QuoteBatch{});
}

RawServerOptions Replying(const std::string& bytes) {
    return RawServerOptions({RawReply{bytes}});
}

// Each case asks for IBM twice: the second ask sends nothing, whether the first was answered
// (the cache) or failed (the pause).
void RunCases(Which which, const std::vector<SourceCase>& cases) {
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer upstream(c.upstream);
        const auto source = MakeSource(which, upstream.port());
        const quotesite::QuoteBatch batch = Ask(*source, {"IBM"});
        ASSERT_EQ(batch.quotes.size(), 1U);
        const quotesite::QuoteFigures& ibm = batch.quotes[0];
        EXPECT_EQ(ibm.symbol, "IBM");
        EXPECT_EQ(ibm.state, c.expected.state);
        if (c.expected.last) {
            EXPECT_EQ(ibm.lastCents, *c.expected.last);
        }
        EXPECT_EQ(ibm.bidCents, c.expected.bid);
        EXPECT_EQ(ibm.askCents, c.expected.ask);
        EXPECT_EQ(ibm.afterHoursChangeCents, c.expected.afterHours);
        EXPECT_EQ(batch.source.trouble.isEmpty(), c.resting == false);

        const int connections = upstream.connections();
        EXPECT_EQ(Ask(*source, {"IBM"}).quotes.at(0).state, c.expected.state);
        EXPECT_EQ(upstream.connections(), connections);

        const std::vector<quotesite::SourceCounters> counters = source->counters();
        ASSERT_EQ(counters.size(), 1U);
        EXPECT_EQ(counters[0].name, which == Which::Nasdaq ? "nasdaq" : "cboe");
        EXPECT_EQ(counters[0].upstreamResults, c.results);
        EXPECT_EQ(counters[0].resting, c.resting);
        EXPECT_EQ(counters[0].cacheMisses, c.resting ? 2 : 1);
        EXPECT_EQ(counters[0].cacheHits, c.resting ? 0 : 1);
        EXPECT_EQ(counters[0].lastFailure.isEmpty(), !c.resting);
    }
}

// Faults every source meets alike, with the state a page then shows for IBM.
std::vector<SourceCase> CommonFaults() {
    const Expected unavailable{QuoteState::Unavailable, std::nullopt, std::nullopt, std::nullopt,
                               std::nullopt};
    RawServerOptions stall({RawReply{"", 3000}});
    const std::string slow = Http(200, "OK", std::string(200, ' '));
    RawServerOptions trickle({RawReply{slow}});
    trickle.trickleMs = 50;
    trickle.trickleAfter = slow.find("\r\n\r\n") + 4;
    return {
        {"an HTML block page",
         Replying(Http(200, "OK", kBlockPage, "text/html")),
         unavailable,
         {{"access_denied", 1}},
         true},
        {"HTML sent as JSON",
         Replying(Http(200, "OK", "<!DOCTYPE html><html><body>Just a moment...</body></html>")),
         unavailable,
         {{"block_page", 1}},
         true},
        {"429",
         Replying(Http(429, "Too Many Requests", "")),
         unavailable,
         {{"too_many_requests", 1}},
         true},
        {"500",
         Replying(Http(500, "Internal Server Error", "")),
         unavailable,
         {{"http_error", 1}},
         true},
        // Connected and asked, then silence: a source that stalls programs refuses them.
        {"a stall", stall, unavailable, {{"stalled", 1}}, true},
        // An answer begun and never finished is slow, not a refusal.
        {"a body that trickles", trickle, unavailable, {{"timeout", 1}}, true},
        {"a body past the cap",
         Replying(Http(200, "OK", std::string(quotesite::kMaxJsonQuoteBodyBytes + 1, ' '))),
         unavailable,
         {{"too_large", 1}},
         true},
        {"not JSON",
         Replying(Http(200, "OK", "IBM,150.12")),
         unavailable,
         {{"bad_format", 1}},
         true},
    };
}

TEST(NasdaqSource, RecordedShapeAnswersAndFaults) {
    const std::string regular = NasdaqAnswer(
        "Open", NasdaqSide("$150.12", "+1.02", "Dec 16, 2026 11:22 AM ET", "$150.10", "$150.14"));
    const std::string afterHours = NasdaqAnswer(
        "After-Hours",
        NasdaqSide("$151.00", "+1.90", "Dec 16, 2026 5:30 PM ET", "$150.95", "$151.05"),
        NasdaqSide("$149.10", "-0.50", "Closed at Dec 16, 2026 4:00 PM ET", "N/A", "N/A"));
    const std::string withoutFigures =
        NasdaqAnswer("Open", NasdaqSide("$150.12", "N/A", "N/A", "N/A", ""));
    std::vector<SourceCase> cases = {
        {"regular hours",
         Replying(Http(200, "OK", regular)),
         {QuoteState::Trades, 15012, 15010, 15014, std::nullopt},
         {{"ok", 1}},
         false},
        {"after hours",
         Replying(Http(200, "OK", afterHours)),
         {QuoteState::Trades, 14910, 15095, 15105, 190},
         {{"ok", 1}},
         false},
        {"N/A figures",
         Replying(Http(200, "OK", withoutFigures)),
         {QuoteState::Trades, 15012, std::nullopt, std::nullopt, std::nullopt},
         {{"ok", 1}},
         false},
        // Asked as a stock, then as a fund, before it is not known.
        {"unknown symbol",
         Replying(Http(200, "OK", kNasdaqUnknown)),
         {QuoteState::NotKnown, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {{"not_known", 2}},
         false},
        {"a fund",
         RawServerOptions(
             {RawReply{Http(200, "OK", kNasdaqUnknown)}, RawReply{Http(200, "OK", regular)}}),
         {QuoteState::Trades, 15012, 15010, 15014, std::nullopt},
         {{"not_known", 1}, {"ok", 1}},
         false},
        {"403 block page",
         Replying(Http(403, "Forbidden", kBlockPage, "text/html")),
         {QuoteState::Unavailable, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
         {{"access_denied", 1}},
         true},
    };
    for (SourceCase& fault : CommonFaults()) {
        cases.push_back(std::move(fault));
    }
    RunCases(Which::Nasdaq, cases);
}

TEST(CboeSource, RecordedShapeAnswersAndFaults) {
    const Expected unknown{QuoteState::NotKnown, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt};
    std::vector<SourceCase> cases = {
        {"a quote file",
         Replying(Http(200, "OK", kCboeFile)),
         {QuoteState::Trades, 15012, 15010, 15014, std::nullopt},
         {{"ok", 1}},
         false},
        {"403 AccessDenied",
         Replying(Http(403, "Forbidden", kAccessDenied, "application/xml")),
         unknown,
         {{"not_known", 1}},
         false},
        {"404", Replying(Http(404, "Not Found", "")), unknown, {{"not_known", 1}}, false},
    };
    for (SourceCase& fault : CommonFaults()) {
        cases.push_back(std::move(fault));
    }
    RunCases(Which::Cboe, cases);
}

TEST(DescribedSources, AskTheirOwnPathsAndNameThemselves) {
    struct Case {
        Which which;
        std::vector<QByteArray> symbols;
        std::vector<const char*> requestLines;
    };
    const Case cases[] = {
        {Which::Nasdaq,
         {"IBM", "^GSPC", "BRK.B", "^DJI"},
         {"GET /api/quote/IBM/info?assetclass=stocks HTTP/1.1",
          "GET /api/quote/SPX/info?assetclass=index HTTP/1.1",
          "GET /api/quote/BRK.B/info?assetclass=stocks HTTP/1.1"}},
        {Which::Cboe,
         {"IBM", "^GSPC", "BRK.B", "^IXIC"},
         {"GET /api/global/delayed_quotes/quotes/IBM.json HTTP/1.1",
          "GET /api/global/delayed_quotes/quotes/_SPX.json HTTP/1.1",
          "GET /api/global/delayed_quotes/quotes/BRK.B.json HTTP/1.1"}},
    };
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Ticklane-quotesite/\\d+\\.\\d+$"))
                    .match(QString::fromLatin1(quotesite::UpstreamUserAgent()))
                    .hasMatch());
    for (const Case& c : cases) {
        RawServer upstream(RawReply{Http(500, "Internal Server Error", "")});
        const auto source = MakeSource(c.which, upstream.port());
        const quotesite::QuoteBatch batch = Ask(*source, c.symbols);
        // The index the source does not carry is not known to it; the rest failed here.
        ASSERT_EQ(batch.quotes.size(), 4U);
        EXPECT_EQ(batch.quotes[3].state, QuoteState::NotKnown);
        EXPECT_EQ(batch.quotes[0].state, QuoteState::Unavailable);
        std::vector<std::string> requests = upstream.requests();
        ASSERT_EQ(requests.size(), c.requestLines.size());
        std::sort(requests.begin(), requests.end());
        std::vector<std::string> expected(c.requestLines.begin(), c.requestLines.end());
        std::sort(expected.begin(), expected.end());
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].rfind(expected[i] + "\r\n", 0), 0U) << requests[i];
            EXPECT_NE(requests[i].find("\r\nUser-Agent: " +
                                       quotesite::UpstreamUserAgent().toStdString() + "\r\n"),
                      std::string::npos);
            EXPECT_NE(requests[i].find("\r\nAccept: application/json\r\n"), std::string::npos);
        }
        EXPECT_EQ(batch.source.kind, std::string("live"));
        EXPECT_EQ(batch.source.name, c.which == Which::Nasdaq ? "Nasdaq" : "Cboe");
        EXPECT_TRUE(batch.source.trouble.contains("HTTP 500")) << batch.source.trouble.data();
    }
}

TEST(DescribedSources, FollowRedirectsOnlyWithinTheSameOrigin) {
    RawServer elsewhere(RawReply{Http(200, "OK", kCboeFile)});
    const std::string away = "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "/x.json";
    struct Case {
        const char* name;
        std::string location;
        QuoteState state;
        std::map<QByteArray, qint64> results;
    };
    const Case cases[] = {
        {"same origin",
         "/api/global/delayed_quotes/quotes/IBM.json?moved",
         QuoteState::Trades,
         {{"ok", 1}}},
        {"another port", away, QuoteState::Unavailable, {{"redirect", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServerOptions options;
        options.responder = [&c](int index, const std::string&) {
            return index == 0 ? RawReply{"HTTP/1.1 302 Found\r\nLocation: " + c.location +
                                         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}
                              : RawReply{Http(200, "OK", kCboeFile)};
        };
        RawServer upstream(options);
        const auto source = MakeSource(Which::Cboe, upstream.port());
        EXPECT_EQ(Ask(*source, {"IBM"}).quotes.at(0).state, c.state);
        EXPECT_EQ(source->counters().at(0).upstreamResults, c.results);
        if (c.state == QuoteState::Unavailable) {
            EXPECT_TRUE(source->counters().at(0).lastFailure.contains(
                QByteArray::fromStdString("redirect to " + away)))
                << source->counters().at(0).lastFailure.data();
        }
    }
    EXPECT_EQ(elsewhere.connections(), 0);
}

// A stand-in that answers each request after a pause and records how many were open at once.
class SlowUpstream {
  public:
    SlowUpstream() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections_;
                maxOpen_ = std::max(maxOpen_, ++open_);
                QTimer::singleShot(200, socket, [this, socket] {
                    socket->write(QByteArray::fromStdString(Http(200, "OK", kCboeFile)));
                    socket->disconnectFromHost();
                    --open_;
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    int connections() const { return connections_; }
    int maxOpen() const { return maxOpen_; }

  private:
    QTcpServer server_;
    int connections_ = 0;
    int open_ = 0;
    int maxOpen_ = 0;
};

TEST(DescribedSources, KeepAtMostFourRequestsInFlight) {
    SlowUpstream upstream;
    const auto source = MakeSource(Which::Nasdaq, upstream.port());
    std::vector<QByteArray> symbols;
    for (const char* symbol : {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}) {
        symbols.emplace_back(symbol);
    }
    std::optional<quotesite::QuoteBatch> answer;
    source->quotes(quotesite::QuotePageKind::Delayed, symbols,
                   [&answer](quotesite::QuoteBatch batch) { answer = std::move(batch); });
    ASSERT_TRUE(testsupport::WaitFor([&] { return upstream.connections() == 10 && answer; }, 5000));
    EXPECT_EQ(upstream.maxOpen(), quotesite::kDefaultMaxInFlight);
}

}  // namespace

namespace {

// A request that finds no connection at all (here the upstream stops listening after its first
// connection, which it holds without a word) tells the other requests' fate: the page is
// answered at once, says the source is unreachable, and the source rests instead of being
// waited for until the time limit of each of its requests.
TEST(DescribedSources, ASourceFoundUnreachableIsNotWaitedFor) {
    RawServerOptions options({RawReply{"", 20000}});
    options.acceptLimit = 1;
    RawServer upstream(options);
    quotesite::DescribedSettings settings;
    settings.description = sourcetest::BuiltInShared("cboe");
    settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(upstream.port()));
    settings.timeoutMs = 8000;
    quotesite::DescribedSource source(settings, quotesite::SiteClock{});
    std::optional<quotesite::QuoteBatch> answer;
    QElapsedTimer waited;
    waited.start();
    source.quotes(quotesite::QuotePageKind::Delayed, {"IBM", "AAPL", "MSFT"},
                  [&answer](quotesite::QuoteBatch batch) { answer = std::move(batch); });
    ASSERT_TRUE(testsupport::WaitFor([&answer] { return answer.has_value(); }, 12000));
    EXPECT_LT(waited.elapsed(), settings.timeoutMs / 2);
    ASSERT_EQ(answer->quotes.size(), 3u);
    for (const quotesite::QuoteFigures& figures : answer->quotes) {
        EXPECT_EQ(figures.state, QuoteState::Unavailable) << figures.symbol.toStdString();
    }
    EXPECT_TRUE(answer->source.trouble.contains("127.0.0.1 unreachable since"))
        << answer->source.trouble.toStdString();
    EXPECT_TRUE(source.counters().at(0).resting);
    // Resting: the next page asks nothing upstream.
    const int connections = upstream.connections();
    EXPECT_EQ(Ask(source, {"IBM"}).quotes.at(0).state, QuoteState::Unavailable);
    EXPECT_EQ(upstream.connections(), connections);
}

// The requests already under way when the first refusal comes back are refused alike: that is
// one refusal, and the source rests the shortest rest, not a longer one for each of them.
TEST(DescribedSources, RefusalsOfRequestsSentTogetherAreOneRefusal) {
    RawServer upstream(Replying(Http(429, "Too Many Requests", "")));
    quotesite::DescribedSettings settings;
    settings.description = sourcetest::BuiltInShared("cboe");
    settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(upstream.port()));
    settings.timeoutMs = kTestTimeoutMs;
    settings.backoffSeconds = 1;
    quotesite::DescribedSource source(settings, quotesite::SiteClock{});
    const quotesite::QuoteBatch refused = Ask(source, {"IBM", "AAPL", "MSFT", "GE"});
    EXPECT_EQ(upstream.connections(), 4);
    EXPECT_TRUE(refused.source.trouble.contains("too many requests"))
        << refused.source.trouble.toStdString();
    testsupport::SpinEvents(1300);
    Ask(source, {"IBM"});
    EXPECT_EQ(upstream.connections(), 5) << "asked again after the shortest rest";
}

// A source that asks for fewer requests and says for how long (Retry-After, in seconds or as a
// date) is not asked again before that, when it is longer than the rest it would have.
TEST(DescribedSources, ARefusalThatSaysWhenToAskAgainIsHeeded) {
    for (const bool asDate : {false, true}) {
        const std::string after =
            asDate ? QLocale::c()
                         .toString(QDateTime::currentDateTimeUtc().addSecs(4),
                                   QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                         .toStdString()
                   : "3";
        SCOPED_TRACE(after);
        RawServer upstream(Replying("HTTP/1.1 429 Too Many Requests\r\nRetry-After: " + after +
                                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
        quotesite::DescribedSettings settings;
        settings.description = sourcetest::BuiltInShared("cboe");
        settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(upstream.port()));
        settings.timeoutMs = kTestTimeoutMs;
        settings.backoffSeconds = 1;
        quotesite::DescribedSource source(settings, quotesite::SiteClock{});
        Ask(source, {"IBM"});
        testsupport::SpinEvents(1300);
        Ask(source, {"IBM"});
        EXPECT_EQ(upstream.connections(), 1) << "asked again before the time it gave";
        // A date has whole seconds: the wait it gives is between 3 and 4 s.
        testsupport::SpinEvents(asDate ? 3000 : 2000);
        Ask(source, {"IBM"});
        EXPECT_EQ(upstream.connections(), 2) << "asked again once it is over";
    }
}

// A source that refuses again and again rests longer each time, even when it answers between
// the refusals: a 429 after a good answer still doubles the rest.
TEST(DescribedSources, TheRestAfterRepeatedRefusalsGrows) {
    testsupport::RawServerOptions options;
    options.responder = [](int index, const std::string&) {
        return index % 2 == 0 ? RawReply{Http(429, "Too Many Requests", "")}
                              : RawReply{Http(200, "OK", kCboeFile)};
    };
    RawServer upstream(options);
    quotesite::DescribedSettings settings;
    settings.description = sourcetest::BuiltInShared("cboe");
    settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(upstream.port()));
    settings.timeoutMs = kTestTimeoutMs;
    settings.refreshSeconds = 0;
    settings.backoffSeconds = 1;
    quotesite::DescribedSource source(settings, quotesite::SiteClock{});
    // Refused: a rest of 1 s.
    EXPECT_EQ(Ask(source, {"IBM"}).quotes.at(0).state, QuoteState::Unavailable);
    testsupport::SpinEvents(1200);
    // Answered after the rest, then refused again: now a rest of 2 s.
    EXPECT_EQ(Ask(source, {"IBM"}).quotes.at(0).state, QuoteState::Trades);
    EXPECT_EQ(Ask(source, {"IBM"}).quotes.at(0).state, QuoteState::Trades) << "kept from before";
    EXPECT_EQ(upstream.connections(), 3);
    testsupport::SpinEvents(1200);
    Ask(source, {"IBM"});
    EXPECT_EQ(upstream.connections(), 3) << "still resting after 1.2 s of a 2 s rest";
    EXPECT_TRUE(source.counters().at(0).resting);
    testsupport::SpinEvents(1000);
    Ask(source, {"IBM"});
    EXPECT_EQ(upstream.connections(), 4) << "asked again once the longer rest is over";
}

}  // namespace
