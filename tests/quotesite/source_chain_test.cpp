// The chain of live sources, in-process: real described sources by Stooq's description (and the
// file and simulated sources) in a chain, each talking to a stand-in upstream on 127.0.0.1 that
// answers, fails, stalls or does not know a symbol; short page limits and a steady clock the test
// moves.
#include "quotesite/sources/CsvFileSource.h"
#include "quotesite/sources/DescribedSource.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/SimulatedSource.h"
#include "quotesite/sources/SourceChain.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SourceAnswers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

namespace {

using quotesite::QuoteBatch;
using quotesite::QuoteState;
using quotesite::SourceChain;

constexpr char kHeader[] = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n";
constexpr char kIbmRow[] = "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,181.1,3456789\r\n";
constexpr char kMsftRow[] = "MSFT.US,2026-12-15,21:59:58,410,415,409,412.5,411,22000000\r\n";
constexpr char kIbmUnknown[] = "IBM.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n";
constexpr char kMsftOther[] = "MSFT.US,2026-12-15,21:59:58,1,2,1,500,499,7\r\n";
constexpr int kPageLimitMs = 3000;
constexpr int kReserveMs = 1000;

std::string Http(int status, const char* reason, const std::string& body,
                 const char* type = "text/csv") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

const testsupport::RawReply kGood{Http(200, "OK", std::string(kHeader) + kIbmRow + kMsftRow)};

// A Stooq source that asks upstream on every page (no cache time unless given), no pause of its
// own.
std::unique_ptr<quotesite::QuoteSource> Stooq(std::uint16_t port, int refreshSeconds = 0) {
    quotesite::DescribedSettings settings;
    settings.description = sourcetest::BuiltInShared("stooq");
    settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    settings.refreshSeconds = refreshSeconds;
    settings.backoffSeconds = 0;
    settings.requestsPerMinute = 1000;
    return std::make_unique<quotesite::DescribedSource>(settings, quotesite::SiteClock{});
}

std::unique_ptr<SourceChain> Chain(std::vector<std::unique_ptr<quotesite::QuoteSource>> sources,
                                   std::function<qint64()> nowMs = {}) {
    std::vector<SourceChain::Member> members;
    for (auto& source : sources) {
        members.push_back({"stooq", std::move(source)});
    }
    quotesite::ChainSettings settings;
    settings.pageLimitMs = kPageLimitMs;
    settings.reserveMs = kReserveMs;
    settings.nowMs = std::move(nowMs);
    return std::make_unique<SourceChain>(std::move(members), settings, quotesite::SiteClock{});
}

struct Asked {
    QuoteBatch batch;
    qint64 elapsedMs = 0;
};

Asked Ask(quotesite::QuoteSource& source,
          const std::vector<QByteArray>& symbols = {"IBM", "MSFT"}) {
    std::optional<QuoteBatch> got;
    QElapsedTimer timer;
    timer.start();
    source.quotes(quotesite::QuotePageKind::Delayed, symbols,
                  [&got](QuoteBatch batch) { got = std::move(batch); });
    EXPECT_TRUE(testsupport::WaitFor([&got] { return got.has_value(); }, 20000));
    return {got.value_or(QuoteBatch{}), timer.elapsed()};
}

qint64 LastCents(const QuoteBatch& batch, size_t i) {
    return i < batch.quotes.size() && batch.quotes[i].state == QuoteState::Trades
               ? batch.quotes[i].lastCents
               : -1;
}

struct FailoverCase {
    const char* name;
    testsupport::RawReply first;
    qint64 ibmCents;   // as the page shows it
    qint64 msftCents;  // 41250 from the second source, 50000 from the first
    bool firstRests;
};

TEST(SourceChain, EachSymbolGoesToTheNextSourceWhenTheFirstFailsOrDoesNotKnowIt) {
    const std::vector<FailoverCase> cases = {
        {"500", {Http(500, "Internal Server Error", "oops")}, 18234, 41250, true},
        {"429", {Http(429, "Too Many Requests", "slow down")}, 18234, 41250, true},
        {"a block page",
         {Http(200, "OK", "<html><body>Please verify you are a human</body></html>", "text/html")},
         18234,
         41250,
         true},
        {"a reset connection", {"", 0, true, true}, 18234, 41250, true},
        {"a stall", {"", 20000}, 18234, 41250, true},
        {"knows MSFT only",
         {Http(200, "OK", std::string(kHeader) + kIbmUnknown + kMsftOther)},
         18234,
         50000,
         false},
    };
    for (const FailoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::RawServer first(c.first);
        testsupport::RawServer second(kGood);
        std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
        sources.push_back(Stooq(first.port()));
        sources.push_back(Stooq(second.port()));
        auto chain = Chain(std::move(sources));
        const Asked asked = Ask(*chain);
        EXPECT_LT(asked.elapsedMs, kPageLimitMs);
        EXPECT_EQ(LastCents(asked.batch, 0), c.ibmCents);
        EXPECT_EQ(LastCents(asked.batch, 1), c.msftCents);
        EXPECT_EQ(asked.batch.quotes[0].source, "Stooq");
        EXPECT_GE(first.connections(), 1);  // the network layer retries a reset once
        EXPECT_EQ(chain->resting(0), c.firstRests);
        EXPECT_EQ(asked.batch.source.trouble.startsWith("stooq resting: "), c.firstRests)
            << asked.batch.source.trouble.toStdString();
        EXPECT_FALSE(chain->resting(1));
    }
}

TEST(SourceChain, AFailingSourceRestsLongerWhileItKeepsFailingAndASuccessEndsIt) {
    qint64 now = 0;
    std::atomic<bool> failing{true};
    testsupport::RawServerOptions firstOptions;
    firstOptions.responder = [&failing](int, const std::string&) {
        return failing ? testsupport::RawReply{Http(500, "Internal Server Error", "down")}
                       : testsupport::RawReply{
                             Http(200, "OK", std::string(kHeader) + kIbmRow + kMsftOther)};
    };
    testsupport::RawServer first(firstOptions);
    testsupport::RawServer second(kGood);
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(first.port()));
    sources.push_back(Stooq(second.port()));
    auto chain = Chain(std::move(sources), [&now] { return now; });

    // Each failure while it rests again doubles the rest, up to ten minutes.
    int asked = 0;
    for (const qint64 restSeconds : {30, 60, 120, 240, 480, 600, 600}) {
        SCOPED_TRACE(restSeconds);
        EXPECT_EQ(LastCents(Ask(*chain).batch, 1), 41250);
        EXPECT_EQ(first.connections(), ++asked);
        now += restSeconds * 1000 - 1;
        EXPECT_TRUE(chain->resting(0));
        EXPECT_EQ(LastCents(Ask(*chain).batch, 1), 41250);
        EXPECT_EQ(first.connections(), asked) << "a resting source is not asked";
        now += 1;
        EXPECT_FALSE(chain->resting(0));
    }
    // It answers again: its rows come from it, and the next failure rests 30 s again.
    failing = false;
    EXPECT_EQ(LastCents(Ask(*chain).batch, 1), 50000);
    EXPECT_FALSE(chain->resting(0));
    // Failing again it serves its cached rows, yet rests: 30 s, as the first time.
    failing = true;
    EXPECT_EQ(LastCents(Ask(*chain).batch, 1), 50000);
    EXPECT_TRUE(chain->resting(0));
    now += 30 * 1000;
    EXPECT_FALSE(chain->resting(0));
}

TEST(SourceChain, ThreeSourcesStallingNotKnowingAndAnswering) {
    testsupport::RawServer stalls(testsupport::RawReply{"", 20000});
    testsupport::RawServer knowsMsft(
        testsupport::RawReply{Http(200, "OK", std::string(kHeader) + kIbmUnknown + kMsftOther)});
    testsupport::RawServer answers(kGood);
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(stalls.port()));
    sources.push_back(Stooq(knowsMsft.port()));
    sources.push_back(Stooq(answers.port()));
    auto chain = Chain(std::move(sources));
    const Asked asked = Ask(*chain, {"IBM", "MSFT", "ZZZZ"});
    EXPECT_LT(asked.elapsedMs, kPageLimitMs);
    EXPECT_EQ(LastCents(asked.batch, 0), 18234);
    EXPECT_EQ(LastCents(asked.batch, 1), 50000);
    // Not known anywhere, yet the stalled source may know it: not called unknown.
    EXPECT_EQ(asked.batch.quotes[2].state, QuoteState::Unavailable);
    const auto counters = chain->counters();
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_TRUE(counters[0].resting);
    EXPECT_FALSE(counters[1].resting);
    EXPECT_FALSE(counters[2].resting);
    // While the first rests, a page takes no time at all from it.
    const Asked again = Ask(*chain);
    EXPECT_EQ(stalls.connections(), 1);
    EXPECT_EQ(LastCents(again.batch, 0), 18234);
}

// A source left behind for its slice of the page took the request and kept silent: a stall,
// named so on that very page (a --print starts a site of its own and sees no other page), and by
// the source's own trouble once its time limit has passed.
TEST(SourceChain, ASourceLeftBehindIsNamedByItsOwnTroubleOnceItKnowsIt) {
    testsupport::RawServer stalls(testsupport::RawReply{"", 20000});
    testsupport::RawServer answers(kGood);
    quotesite::DescribedSettings settings;
    settings.description = sourcetest::BuiltInShared("stooq");
    settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(stalls.port()));
    settings.timeoutMs = kPageLimitMs - kReserveMs + 500;  // past its slice of the page
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(
        std::make_unique<quotesite::DescribedSource>(settings, quotesite::SiteClock{}));
    sources.push_back(Stooq(answers.port()));
    auto chain = Chain(std::move(sources));
    const Asked first = Ask(*chain);
    EXPECT_EQ(LastCents(first.batch, 0), 18234);
    EXPECT_TRUE(first.batch.source.trouble.startsWith(
        "stooq resting: Stooq took the request and sent no answer within "))
        << first.batch.source.trouble.toStdString();
    EXPECT_TRUE(first.batch.source.trouble.endsWith(" s (it stalls programs it does not serve)"))
        << first.batch.source.trouble.toStdString();
    testsupport::SpinEvents(1000);
    const Asked later = Ask(*chain);
    EXPECT_EQ(LastCents(later.batch, 0), 18234);
    EXPECT_TRUE(later.batch.source.trouble.startsWith(
        "stooq resting: Stooq took the request and sent no answer within 2 s"))
        << later.batch.source.trouble.toStdString();
}

TEST(SourceChain, NoPageWaitsPastTheLimitWhenEverySourceStalls) {
    testsupport::RawServer first(testsupport::RawReply{"", 20000});
    testsupport::RawServer second(testsupport::RawReply{"", 20000});
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(first.port()));
    sources.push_back(Stooq(second.port()));
    auto chain = Chain(std::move(sources));
    const Asked asked = Ask(*chain);
    EXPECT_GE(asked.elapsedMs, kPageLimitMs - 100);
    EXPECT_LT(asked.elapsedMs, kPageLimitMs + 1000);
    ASSERT_EQ(asked.batch.quotes.size(), 2u);
    EXPECT_EQ(asked.batch.quotes[0].state, QuoteState::Unavailable);
    EXPECT_EQ(asked.batch.quotes[1].state, QuoteState::Unavailable);
}

// Once every source that may know a symbol rests, a page of it waits for nobody: it is
// unavailable at once, and no resting source is asked. A symbol none of them may know is still
// not known.
TEST(SourceChain, ASymbolOnlyRestingSourcesMayKnowIsUnavailableAtOnce) {
    testsupport::RawServer first(testsupport::RawReply{"", 20000});
    testsupport::RawServer second(testsupport::RawReply{"", 20000});
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(first.port()));
    sources.push_back(Stooq(second.port()));
    auto chain = Chain(std::move(sources));
    EXPECT_GE(Ask(*chain).elapsedMs, kPageLimitMs - 100);
    ASSERT_TRUE(chain->resting(0));
    ASSERT_TRUE(chain->resting(1));
    const Asked again = Ask(*chain, {"IBM", "MSFT", "A&B"});
    EXPECT_LT(again.elapsedMs, kPageLimitMs / 3) << "before: a whole page limit again";
    EXPECT_EQ(again.batch.quotes[0].state, QuoteState::Unavailable);
    EXPECT_EQ(again.batch.quotes[1].state, QuoteState::Unavailable);
    EXPECT_EQ(again.batch.quotes[2].state, QuoteState::NotKnown);
    EXPECT_EQ(first.connections(), 1);
    EXPECT_EQ(second.connections(), 1);
}

// A source that rests after a failure still serves what it holds fresh, at once, and the next
// source is not asked for those symbols.
TEST(SourceChain, AFreshCachedQuoteIsServedWhateverTheStateOfItsSource) {
    testsupport::RawServerOptions firstOptions;
    firstOptions.responder = [](int index, const std::string&) {
        return index == 0 ? kGood
                          : testsupport::RawReply{Http(500, "Internal Server Error", "down")};
    };
    testsupport::RawServer first(firstOptions);
    testsupport::RawServer stalls(testsupport::RawReply{"", 20000});
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(first.port(), 60));
    sources.push_back(Stooq(stalls.port()));
    auto chain = Chain(std::move(sources));
    EXPECT_EQ(LastCents(Ask(*chain).batch, 0), 18234);
    // Another symbol fails there: the first source rests.
    Ask(*chain, {"KO"});
    ASSERT_TRUE(chain->resting(0));
    const int stalled = stalls.connections();
    const Asked cached = Ask(*chain);
    EXPECT_LT(cached.elapsedMs, kPageLimitMs / 3);
    EXPECT_EQ(LastCents(cached.batch, 0), 18234);
    EXPECT_EQ(LastCents(cached.batch, 1), 41250);
    EXPECT_EQ(cached.batch.quotes[0].source, "Stooq");
    EXPECT_EQ(stalls.connections(), stalled) << "nothing asked of the next source";
    EXPECT_EQ(first.connections(), 2) << "nothing asked of the resting one";
}

// A source back from its rest is tried by one page: the same page asked meanwhile does not wait
// with it, and no other page asks it until it has answered or failed again.
TEST(SourceChain, ASourceBackFromItsRestIsTriedByOnePageAlone) {
    qint64 now = 0;
    testsupport::RawServer stalls(testsupport::RawReply{"", 20000});
    testsupport::RawServer second(kGood);
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(stalls.port()));
    sources.push_back(Stooq(second.port()));
    auto chain = Chain(std::move(sources), [&now] { return now; });
    EXPECT_EQ(LastCents(Ask(*chain).batch, 0), 18234);
    ASSERT_TRUE(chain->resting(0));
    now += 30 * 1000;  // its rest is over
    std::optional<QuoteBatch> trying;
    chain->quotes(quotesite::QuotePageKind::Delayed, {"IBM", "MSFT"},
                  [&trying](QuoteBatch batch) { trying = std::move(batch); });
    EXPECT_FALSE(trying.has_value()) << "the first page tries it";
    for (int i = 0; i < 3; ++i) {
        const Asked meanwhile = Ask(*chain);
        EXPECT_LT(meanwhile.elapsedMs, kPageLimitMs / 3) << i;
        EXPECT_EQ(LastCents(meanwhile.batch, 0), 18234) << i;
    }
    ASSERT_TRUE(testsupport::WaitFor([&trying] { return trying.has_value(); }, 10000));
    EXPECT_EQ(LastCents(*trying, 0), 18234) << "the next source answers the trying page too";
    // It failed the page that tried it: it rests again, twice as long.
    now += 59 * 1000;
    EXPECT_TRUE(chain->resting(0));
    now += 1000;
    EXPECT_FALSE(chain->resting(0));
}

TEST(SourceChain, TheChartComesFromTheFirstSourceThatHasOne) {
    const std::string history =
        "Date,Open,High,Low,Close,Volume\n2026-12-11,1,2,1,180.5,100\n2026-12-14,1,2,1,181.1,"
        "100\n2026-12-15,1,2,1,182.34,100\n";
    testsupport::RawServer failing(testsupport::RawReply{Http(500, "Internal Server Error", "")});
    testsupport::RawServerOptions options;
    options.responder = [&history](int, const std::string& request) {
        return request.find("/q/d/l/") != std::string::npos
                   ? testsupport::RawReply{Http(200, "OK", history)}
                   : kGood;
    };
    testsupport::RawServer answers(options);
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(failing.port()));
    sources.push_back(Stooq(answers.port()));
    auto chain = Chain(std::move(sources));
    std::optional<quotesite::ChartResult> got;
    chain->chart("IBM", [&got](quotesite::ChartResult result) { got = std::move(result); });
    ASSERT_TRUE(testsupport::WaitFor([&got] { return got.has_value(); }, 20000));
    EXPECT_TRUE(got->series.known);
    EXPECT_EQ(got->series.bars.size(), 3u);
    EXPECT_GE(failing.connections(), 1);
}

TEST(SourceChain, RowsKeepTheirSourceAndThePageNamesEverySourceUsed) {
    testsupport::TempDir dir;
    dir.write("prices.csv", "symbol,price,previous close\nIBM,100.00,99.00\n");
    auto file = std::make_unique<quotesite::CsvFileSource>(
        QString::fromStdString(dir.file("prices.csv")), quotesite::SiteClock{});
    ASSERT_TRUE(file->load().ok());
    platform::Result<quotesite::Listing> listing =
        quotesite::LoadListing(QStringLiteral(TICKLANE_LISTINGS_FILE));
    ASSERT_TRUE(listing.ok()) << listing.error();
    std::vector<SourceChain::Member> members;
    members.push_back({"csv", std::move(file)});
    members.push_back({"simulated", std::make_unique<quotesite::SimulatedSource>(
                                        std::move(listing.value()), 1, quotesite::SiteClock{})});
    SourceChain chain(std::move(members), {}, quotesite::SiteClock{});
    const Asked asked = Ask(chain, {"IBM", "MSFT"});
    ASSERT_EQ(asked.batch.quotes.size(), 2u);
    EXPECT_EQ(asked.batch.quotes[0].lastCents, 10000);
    EXPECT_EQ(asked.batch.quotes[0].previousCloseCents, 9900);
    EXPECT_EQ(asked.batch.quotes[0].source, "prices.csv");
    EXPECT_EQ(asked.batch.quotes[1].source, "Simulated market");
    EXPECT_NE(asked.batch.quotes[1].lastCents, 10000);
    EXPECT_EQ(asked.batch.source.name, "prices.csv, Simulated market");
    EXPECT_TRUE(asked.batch.source.trouble.isEmpty());
}

// A page no source answered is named as pages name the first source, never by its option name:
// the window's title shows it ("Live prices: Stooq").
TEST(SourceChain, APageNoSourceAnsweredNamesTheFirstSourceAsPagesDo) {
    testsupport::RawServer failing(testsupport::RawReply{Http(500, "Internal Server Error", "")});
    std::vector<std::unique_ptr<quotesite::QuoteSource>> sources;
    sources.push_back(Stooq(failing.port()));
    sources.push_back(Stooq(failing.port()));
    auto chain = Chain(std::move(sources));
    for (const char* page : {"the first: both fail", "the next: both rest"}) {
        SCOPED_TRACE(page);
        const Asked asked = Ask(*chain);
        EXPECT_EQ(asked.batch.source.name, "Stooq");
        EXPECT_FALSE(asked.batch.source.trouble.isEmpty());
    }
}

}  // namespace
