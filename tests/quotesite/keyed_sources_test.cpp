// The sources that need a key, by their descriptions: Tiingo's IEX top of book (real-time bid and
// ask for US stocks) and Twelve Data's quotes (beyond the US, with their currency), their answers
// and refusals in the shapes they document, and the described source asking them in batches,
// with the key in its query field, within their budgets in the order the page asked.
#include "quotesite/sources/DescribedSource.h"
#include "quotesite/sources/SourceSymbols.h"
#include "support/SourceStandIn.h"
#include "support/TestSupport.h"
#include "tests/quotesite/SourceAnswers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using quotesite::FetchResult;
using quotesite::QuoteState;
using quotesite::SourceRefusal;

constexpr char kKeyedKey[] = "K3y+with/odd=chars";

// A fixture's answer as the fetch hands it over.
quotesite::FetchOutcome FixtureOutcome(const char* source, const char* fixture) {
    const std::string answer = testsupport::FixtureAnswer(source, fixture);
    EXPECT_FALSE(answer.empty()) << source << "/" << fixture;
    const int status = std::stoi(answer.substr(9, 3));
    return sourcetest::Answer(testsupport::FixtureBody(source, fixture), status);
}

TEST(KeyedSources, TiingoTopOfBookGivesRealTimeBidAndAsk) {
    const auto read = quotesite::ReadQuotesAnswer(sourcetest::BuiltIn("tiingo"),
                                                  FixtureOutcome("tiingo", "top-of-book"),
                                                  {"ibm", "msft", "nosuch"});
    ASSERT_EQ(read.result, FetchResult::Ok) << read.cause.toStdString();
    ASSERT_EQ(read.figures.size(), 3u);
    const quotesite::QuoteFigures& ibm = read.figures[0];
    EXPECT_EQ(ibm.state, QuoteState::Trades);
    EXPECT_EQ(ibm.lastCents, 15012);
    EXPECT_EQ(ibm.previousCloseCents, 14910);
    EXPECT_EQ(ibm.bidCents, 15011);
    EXPECT_EQ(ibm.askCents, 15013);
    EXPECT_EQ(ibm.volume, 1234567);
    EXPECT_EQ(ibm.tradeTime,
              QDateTime(QDate(2026, 12, 16), QTime(11, 22, 4, 500), quotesite::NewYorkZone()));
    EXPECT_TRUE(ibm.timeKnown);
    // Without an IEX licence the last sale is Tiingo's own price, and there is no bid or ask.
    const quotesite::QuoteFigures& msft = read.figures[1];
    EXPECT_EQ(msft.lastCents, 41250);
    EXPECT_EQ(msft.bidCents, std::nullopt);
    EXPECT_EQ(msft.askCents, std::nullopt);
    EXPECT_TRUE(msft.tradeTime.isValid());
    EXPECT_EQ(read.figures[2].state, QuoteState::NotKnown) << "a ticker left out";

    const auto none = quotesite::ReadQuotesAnswer(sourcetest::BuiltIn("tiingo"),
                                                  FixtureOutcome("tiingo", "none"), {"nosuch"});
    EXPECT_EQ(none.result, FetchResult::Ok);
    EXPECT_EQ(none.figures.at(0).state, QuoteState::NotKnown);

    const auto history = quotesite::ReadHistoryAnswer(sourcetest::BuiltIn("tiingo"),
                                                      FixtureOutcome("tiingo", "daily-prices"));
    ASSERT_EQ(history.bars.size(), 2u) << history.cause.toStdString();
    EXPECT_EQ(history.bars.back().date, QDate(2026, 12, 15));
    EXPECT_EQ(history.bars.back().closeCents, 14910);
}

TEST(KeyedSources, TwelveDataGivesQuotesBeyondTheUsWithTheirCurrency) {
    const auto one = quotesite::ReadQuotesAnswer(
        sourcetest::BuiltIn("twelvedata"), FixtureOutcome("twelvedata", "quote"), {"VOD:LSE"});
    ASSERT_EQ(one.result, FetchResult::Ok) << one.cause.toStdString();
    const quotesite::QuoteFigures& vod = one.figures.at(0);
    EXPECT_EQ(vod.state, QuoteState::Trades);
    EXPECT_EQ(vod.lastCents, 7186);
    EXPECT_EQ(vod.previousCloseCents, 7102);
    EXPECT_EQ(vod.currency, "GBp") << "pence, as the exchange quotes it";
    EXPECT_EQ(vod.name, "Vodafone Group Plc");
    EXPECT_EQ(vod.tradeTime, QDateTime::fromSecsSinceEpoch(1765884125, QTimeZone::utc()));

    const auto many = quotesite::ReadQuotesAnswer(sourcetest::BuiltIn("twelvedata"),
                                                  FixtureOutcome("twelvedata", "quotes"),
                                                  {"IBM", "SAP:XETR", "NOSUCH"});
    ASSERT_EQ(many.result, FetchResult::Ok) << many.cause.toStdString();
    ASSERT_EQ(many.figures.size(), 3u);
    EXPECT_EQ(many.figures[0].currency, "USD");
    EXPECT_EQ(many.figures[0].lastCents, 15012);
    EXPECT_EQ(many.figures[1].currency, "EUR");
    EXPECT_EQ(many.figures[1].lastCents, 24235);
    EXPECT_EQ(many.figures[2].state, QuoteState::NotKnown);

    const auto unknown = quotesite::ReadQuotesAnswer(
        sourcetest::BuiltIn("twelvedata"), FixtureOutcome("twelvedata", "not-found"), {"NOSUCH"});
    EXPECT_EQ(unknown.result, FetchResult::NotKnown);

    const auto history = quotesite::ReadHistoryAnswer(sourcetest::BuiltIn("twelvedata"),
                                                      FixtureOutcome("twelvedata", "time-series"));
    ASSERT_EQ(history.bars.size(), 2u) << history.cause.toStdString();
    EXPECT_EQ(history.bars.front().date, QDate(2026, 12, 14)) << "oldest first";
    EXPECT_EQ(history.bars.back().closeCents, 7102);
}

TEST(KeyedSources, EachRefusalIsNamed) {
    struct Case {
        const char* source;
        const char* fixture;
        SourceRefusal refusal;
        const char* userText;
    };
    const Case cases[] = {
        {"tiingo", "invalid-token", SourceRefusal::KeyRejected,
         "Tiingo does not accept the key; check it in Options > Quote Source"},
        // An hour's allowance is back within the hour; a day's is not.
        {"tiingo", "hourly-allocation", SourceRefusal::TooManyRequests,
         "Tiingo asks for fewer requests"},
        {"tiingo", "daily-allocation", SourceRefusal::QuotaSpent,
         "Tiingo's request allowance is used up for today"},
        {"twelvedata", "invalid-key", SourceRefusal::KeyRejected,
         "Twelve Data does not accept the key; check it in Options > Quote Source"},
        {"twelvedata", "minute-credits", SourceRefusal::TooManyRequests,
         "Twelve Data asks for fewer requests"},
        {"twelvedata", "day-credits", SourceRefusal::QuotaSpent,
         "Twelve Data's request allowance is used up for today"},
        {"stooq", "api-key-page", SourceRefusal::ApiKeyPage,
         "Stooq asks for an API key (free from stooq.com); add it in Options > Quote Source"},
        {"stooq", "api-key-required", SourceRefusal::ApiKeyPage,
         "Stooq asks for an API key (free from stooq.com); add it in Options > Quote Source"},
        {"stooq", "browser-check", SourceRefusal::BrowserCheck,
         "Stooq answers programs with a browser check and cannot be used without a key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + "/" + c.fixture);
        const quotesite::SourceDescription& description = sourcetest::BuiltIn(c.source);
        const auto read =
            quotesite::ReadQuotesAnswer(description, FixtureOutcome(c.source, c.fixture), {"IBM"});
        EXPECT_EQ(read.result, FetchResult::Refused) << read.cause.toStdString();
        EXPECT_EQ(read.refusal, c.refusal) << quotesite::to_string(read.refusal);
        const QByteArray text = quotesite::UserText(
            read.refusal, {description.title, description.keySite, true, false, 10});
        EXPECT_TRUE(text.startsWith(c.userText)) << text.toStdString();
    }
    // A page asking for a key when a key was sent: the key is no good.
    EXPECT_EQ(
        quotesite::UserText(SourceRefusal::ApiKeyPage, {"Stooq", "stooq.com", true, true, 10}),
        "Stooq does not accept the key; check it in Options > Quote Source");
}

TEST(KeyedSources, NameSymbolsTheirOwnWay) {
    const std::pair<const char*, const char*> twelve[] = {
        {"VOD.L", "VOD:LSE"}, {"SAP.DE", "SAP:XETR"}, {"RY.TO", "RY:TSX"},
        {"IBM", "IBM"},       {"BRK.B", "BRK.B"},     {"^GSPC", ""},
    };
    for (const auto& [ours, theirs] : twelve) {
        const auto named = quotesite::SourceSymbolOf(sourcetest::BuiltIn("twelvedata"), ours);
        EXPECT_EQ(named ? named->name : QByteArray(), QByteArray(theirs)) << ours;
    }
    const auto brk = quotesite::SourceSymbolOf(sourcetest::BuiltIn("tiingo"), "BRK.B");
    ASSERT_TRUE(brk);
    EXPECT_EQ(brk->name, "brk-b");
    EXPECT_FALSE(quotesite::SourceSymbolOf(sourcetest::BuiltIn("tiingo"), "^GSPC"));
}

std::unique_ptr<quotesite::DescribedSource> KeyedSource(const char* name, quint16 port) {
    quotesite::DescribedSettings settings;
    settings.description = sourcetest::BuiltInShared(name);
    settings.upstream = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    settings.key = kKeyedKey;
    return std::make_unique<quotesite::DescribedSource>(settings, quotesite::SiteClock{});
}

quotesite::QuoteBatch AskOf(quotesite::QuoteSource& source,
                            const std::vector<QByteArray>& symbols) {
    std::optional<quotesite::QuoteBatch> answer;
    source.quotes(quotesite::QuotePageKind::RealTime, symbols,
                  [&answer](quotesite::QuoteBatch batch) { answer = std::move(batch); });
    EXPECT_TRUE(testsupport::WaitFor([&answer] { return answer.has_value(); }, 10000));
    return answer.value_or(quotesite::QuoteBatch{});
}

TEST(KeyedSources, APageIsOneRequestWithTheKeyInItsField) {
    testsupport::SourceStandIn tiingo("tiingo", "top-of-book");
    const auto source = KeyedSource("tiingo", tiingo.port());
    const quotesite::QuoteBatch batch = AskOf(*source, {"IBM", "MSFT", "NOSUCH"});
    ASSERT_EQ(batch.quotes.size(), 3u);
    EXPECT_EQ(batch.quotes[0].bidCents, 15011);
    EXPECT_EQ(batch.quotes[0].source, "") << "the source names itself on the page";
    EXPECT_EQ(batch.source.name, "Tiingo");
    EXPECT_EQ(batch.quotes[2].state, QuoteState::NotKnown);
    ASSERT_EQ(tiingo.requests().size(), 1u);
    EXPECT_EQ(
        tiingo.requests()[0].rfind(
            "GET /iex/?tickers=ibm,msft,nosuch&token=K3y%2Bwith%2Fodd%3Dchars HTTP/1.1\r\n", 0),
        0u)
        << tiingo.requests()[0];
}

// Twelve Data answers a batch past the minute's credits with the quotes it could give and an
// error object for each of the others: those are refused, not answered without a price, and the
// source rests saying why, keeping the quotes it gave.
TEST(KeyedSources, ASymbolRefusedWithinABatchNamesTheRefusal) {
    testsupport::SourceStandIn twelve("twelvedata", "quotes-minute-credits");
    const auto source = KeyedSource("twelvedata", twelve.port());
    const quotesite::QuoteBatch batch = AskOf(*source, {"SAP.DE", "VOD.L", "BP.L"});
    ASSERT_EQ(batch.quotes.size(), 3u);
    EXPECT_EQ(batch.quotes[0].state, QuoteState::Trades);
    EXPECT_EQ(batch.quotes[0].lastCents, 24235);
    EXPECT_EQ(batch.quotes[1].state, QuoteState::Unavailable);
    EXPECT_EQ(batch.quotes[2].state, QuoteState::Unavailable);
    EXPECT_TRUE(batch.source.trouble.startsWith("Twelve Data asks for fewer requests"))
        << batch.source.trouble.toStdString();
    EXPECT_TRUE(source->counters().at(0).resting);
    EXPECT_EQ(source->counters().at(0).upstreamResults.at("too_many_requests"), 1);
    // Resting: the next page asks nothing, and the quote it gave still serves.
    const quotesite::QuoteBatch again = AskOf(*source, {"SAP.DE", "VOD.L"});
    EXPECT_EQ(twelve.requests().size(), 1u);
    EXPECT_EQ(again.quotes[0].lastCents, 24235);
    EXPECT_EQ(again.quotes[1].state, QuoteState::Unavailable);
}

TEST(KeyedSources, ABudgetOfCreditsPerSymbolAsksTheFirstSymbolsOfThePageFirst) {
    // Twelve Data's free plan: 8 credits a minute, one a symbol; a page of ten symbols.
    testsupport::SourceStandIn twelve("twelvedata", "quotes");
    const auto source = KeyedSource("twelvedata", twelve.port());
    std::vector<QByteArray> symbols = {"IBM", "SAP.DE"};
    for (const char* more : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
        symbols.emplace_back(more);
    }
    const quotesite::QuoteBatch batch = AskOf(*source, symbols);
    ASSERT_EQ(batch.quotes.size(), 10u);
    EXPECT_EQ(batch.quotes[0].lastCents, 15012);
    EXPECT_EQ(batch.quotes[1].currency, "EUR");
    // The eight first asked went in one request; the last two wait for the budget, listed
    // without figures, and the page says when there is room again.
    ASSERT_EQ(twelve.requests().size(), 1u);
    EXPECT_NE(twelve.requests()[0].find("/quote?symbol=IBM,SAP%3AXETR,A,B,C,D,E,F&apikey="),
              std::string::npos)
        << twelve.requests()[0];
    EXPECT_EQ(batch.quotes[8].state, QuoteState::Unavailable);
    EXPECT_EQ(batch.quotes[9].state, QuoteState::Unavailable);
    EXPECT_TRUE(batch.source.trouble.startsWith("request budget spent, next at "))
        << batch.source.trouble.toStdString();
    EXPECT_TRUE(batch.source.budgetOnly);
    EXPECT_FALSE(source->counters().at(0).resting) << "a spent budget is no failure";
    EXPECT_EQ(source->counters().at(0).upstreamResults.at("budget"), 1);
}

}  // namespace
