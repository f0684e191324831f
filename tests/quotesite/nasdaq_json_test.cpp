// Nasdaq's quote answer read by its description: the regular session, the extended hours around
// it, figures written as text ("$1,234.50", "+1.02", "N/A"), unknown symbols, an answer for
// another symbol, prices that are not positive, and answers that are not Nasdaq's.
#include "quotesite/SiteClock.h"
#include "tests/quotesite/SourceAnswers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using quotesite::FetchResult;
using quotesite::QuoteState;

struct Trade {
    const char* price;
    const char* change;
    const char* time;
    const char* bid = "N/A";
    const char* ask = "N/A";
    const char* volume = "N/A";
};

std::string Side(const std::optional<Trade>& trade) {
    if (!trade) {
        return "null";
    }
    return std::string("{\"lastSalePrice\":\"") + trade->price + "\",\"netChange\":\"" +
           trade->change + "\",\"percentageChange\":\"+0.68%\",\"deltaIndicator\":\"up\"," +
           "\"lastTradeTimestamp\":\"" + trade->time + "\",\"isRealTime\":true,\"bidPrice\":\"" +
           trade->bid + "\",\"askPrice\":\"" + trade->ask + "\",\"bidSize\":\"100\"," +
           "\"askSize\":\"N/A\",\"volume\":\"" + trade->volume + "\"}";
}

std::string NasdaqAnswer(const char* status, const Trade& primary,
                         const std::optional<Trade>& secondary = std::nullopt,
                         const char* symbol = "IBM") {
    return std::string("{\"data\":{\"symbol\":\"") + symbol +
           "\",\"companyName\":\"International Business "
           "Machines Corporation Common Stock\",\"stockType\":\"Common Stock\","
           "\"exchange\":\"NYSE\",\"marketStatus\":\"" +
           status + "\",\"primaryData\":" + Side(primary) +
           ",\"secondaryData\":" + Side(secondary) +
           "},\"message\":null,\"status\":{\"rCode\":200,\"bCodeMessage\":null}}";
}

quotesite::QuotesReading Read(const std::string& body) {
    return quotesite::ReadQuotesAnswer(sourcetest::BuiltIn("nasdaq"), sourcetest::Answer(body),
                                       {"IBM"});
}

QDateTime NewYork(int hour, int minute) {
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute), quotesite::NewYorkZone());
}

struct Expected {
    QuoteState state;
    qint64 last;
    std::optional<qint64> previous;
    std::optional<qint64> afterHours;
    std::optional<qint64> bid;
    std::optional<qint64> ask;
    std::optional<qint64> volume;
    QDateTime time;
};

TEST(NasdaqAnswers, ReadsEachSessionAndFiguresWrittenAsText) {
    struct Case {
        const char* name;
        std::string body;
        Expected expected;
    };
    const Trade open{"$150.12", "+1.02",   "Dec 16, 2026 11:22 AM ET",
                     "$150.10", "$150.14", "1,234,567"};
    const Trade closeAt{"$149.10", "-0.50", "Closed at Dec 16, 2026 4:00 PM ET",
                        "N/A",     "N/A",   "2,000,000"};
    const Case cases[] = {
        {"regular hours",
         NasdaqAnswer("Open", open),
         {QuoteState::Trades, 15012, 14910, std::nullopt, 15010, 15014, 1234567, NewYork(11, 22)}},
        // The extended-hours trade comes first: the row keeps the regular close, and the
        // after-hours change is measured from it.
        {"after hours",
         NasdaqAnswer(
             "After-Hours",
             {"$151.00", "+1.90", "Dec 16, 2026 7:59 PM ET", "$150.95", "$151.05", "12,000"},
             closeAt),
         {QuoteState::Trades, 14910, 14960, 190, 15095, 15105, 2000000, NewYork(16, 0)}},
        {"pre-market below the close",
         NasdaqAnswer("Pre-Market", {"$148.00", "-1.10", "Dec 16, 2026 8:15 AM ET"}, closeAt),
         {QuoteState::Trades, 14910, 14960, -110, std::nullopt, std::nullopt, 2000000,
          NewYork(16, 0)}},
        {"closed without a second trade",
         NasdaqAnswer("Closed", {"$1,234.50", "UNCH", "Dec 16, 2026 4:00 PM ET", "", "$0.00", "0"}),
         {QuoteState::Trades, 123450, 123450, std::nullopt, std::nullopt, std::nullopt, 0,
          NewYork(16, 0)}},
        {"N/A and empty figures",
         NasdaqAnswer("Open", {"$150.12", "N/A", "N/A", "N/A", "", ""}),
         {QuoteState::Trades, 15012, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, QDateTime()}},
        {"open with a stray second trade",
         NasdaqAnswer("Open", open, closeAt),
         {QuoteState::Trades, 15012, 14910, std::nullopt, 15010, 15014, 1234567, NewYork(11, 22)}},
        {"no price at all",
         NasdaqAnswer("Open", {"N/A", "N/A", ""}),
         {QuoteState::Unavailable, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, QDateTime()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quotesite::QuotesReading read = Read(c.body);
        ASSERT_EQ(read.result, FetchResult::Ok) << read.cause.toStdString();
        ASSERT_EQ(read.figures.size(), 1u);
        const quotesite::QuoteFigures& figures = read.figures[0];
        EXPECT_EQ(figures.symbol, "IBM");
        EXPECT_EQ(figures.state, c.expected.state);
        if (figures.state == QuoteState::Unavailable) {
            continue;
        }
        EXPECT_EQ(figures.name, "International Business Machines Corporation Common Stock");
        EXPECT_EQ(figures.lastCents, c.expected.last);
        EXPECT_EQ(figures.previousCloseCents, c.expected.previous);
        EXPECT_EQ(figures.afterHoursChangeCents, c.expected.afterHours);
        EXPECT_EQ(figures.bidCents, c.expected.bid);
        EXPECT_EQ(figures.askCents, c.expected.ask);
        EXPECT_EQ(figures.volume, c.expected.volume);
        EXPECT_EQ(figures.tradeTime, c.expected.time);
        EXPECT_EQ(figures.timeKnown, c.expected.time.isValid());
        // Nasdaq's answers name no currency; its description says what its exchanges quote in.
        EXPECT_EQ(figures.currency, "USD");
    }
}

TEST(NasdaqAnswers, TellsAnUnknownSymbolFromAFaultyAnswer) {
    const quotesite::QuotesReading unknown =
        Read(R"({"data":null,"message":null,"status":{"rCode":400,"bCodeMessage":[{"code":1001,)"
             R"("errorMessage":"Symbol not exists."}],"developerMessage":null}})");
    ASSERT_EQ(unknown.result, FetchResult::NotKnown) << unknown.cause.toStdString();
    ASSERT_EQ(unknown.figures.size(), 1u);
    EXPECT_EQ(unknown.figures[0].state, QuoteState::NotKnown);
    EXPECT_EQ(unknown.figures[0].symbol, "IBM");

    struct Faulty {
        std::string body;
        FetchResult result;
        const char* cause;
    };
    const Trade open{"$150.12", "+1.02", "Dec 16, 2026 11:22 AM ET"};
    const Faulty faulty[] = {
        {"", FetchResult::BadFormat, "an empty answer"},
        {"[1,2,3]", FetchResult::BadFormat, "not its quote JSON"},
        {"{}", FetchResult::BadFormat, "not its quote JSON"},
        {R"({"data":null,"status":{"rCode":200}})", FetchResult::BadFormat, "not its quote JSON"},
        {R"({"data":"IBM","status":{"rCode":200}})", FetchResult::BadFormat, "not its quote JSON"},
        {R"({"data":{"symbol":"IBM","marketStatus":"Open"}})", FetchResult::BadFormat,
         "no primaryData"},
        {R"({"data":{"primaryData":)", FetchResult::BadFormat, "not JSON"},
        // Another symbol's quote is never taken for the asked one.
        {NasdaqAnswer("Open", open, std::nullopt, "XOM"), FetchResult::BadFormat,
         "for another symbol (XOM)"},
        // A price that is not a positive number is no trade at 0.00.
        {NasdaqAnswer("Open", {"$0.00", "-150.12", "Dec 16, 2026 11:22 AM ET"}),
         FetchResult::BadFormat, "not a positive number"},
        {NasdaqAnswer("Open", {"-0", "N/A", "Dec 16, 2026 11:22 AM ET"}), FetchResult::BadFormat,
         "not a positive number"},
        {NasdaqAnswer("Open", {"0.004", "N/A", "Dec 16, 2026 11:22 AM ET"}), FetchResult::BadFormat,
         "not a positive number"},
        {NasdaqAnswer("Open", {"$-5.00", "N/A", "Dec 16, 2026 11:22 AM ET"}),
         FetchResult::BadFormat, "not a positive number"},
    };
    for (const Faulty& f : faulty) {
        SCOPED_TRACE(f.body);
        const quotesite::QuotesReading read = Read(f.body);
        EXPECT_EQ(read.result, f.result) << read.cause.toStdString();
        EXPECT_TRUE(read.cause.contains(f.cause)) << read.cause.toStdString();
        EXPECT_TRUE(read.figures.empty());
    }
}

TEST(NasdaqAnswers, ReadsTheTimeForms) {
    struct Case {
        const char* text;
        QDateTime expected;  // invalid: no time read
        bool timeKnown;
    };
    const Case cases[] = {
        {"Dec 16, 2026 11:22 AM ET", NewYork(11, 22), true},
        {"Closed at Dec 16, 2026 4:00 PM ET", NewYork(16, 0), true},
        {"After Hours: Dec 16, 2026 7:59 PM ET", NewYork(19, 59), true},
        {"Dec 16, 2026 12:05 AM ET", NewYork(0, 5), true},
        {"Dec 16, 2026 12:30 PM ET", NewYork(12, 30), true},
        {"December 16, 2026 9:30 am ET", NewYork(9, 30), true},
        {"DATA AS OF Dec 16, 2026", NewYork(0, 0), false},
        {"Feb 30, 2026 1:00 PM ET", QDateTime(), false},
        {"Dec 16, 2026 13:00 PM ET", QDateTime(), false},
        {"Foo 16, 2026 1:00 PM ET", QDateTime(), false},
        {"N/A", QDateTime(), false},
        {"", QDateTime(), false},
    };
    for (const Case& c : cases) {
        bool timeKnown = !c.timeKnown;
        EXPECT_EQ(quotesite::ReadMonthNameTime(c.text, quotesite::NewYorkZone(), &timeKnown),
                  c.expected)
            << c.text;
        EXPECT_EQ(timeKnown, c.timeKnown) << c.text;
    }
}

}  // namespace
