// Nasdaq's quote answer read into figures: the regular session, the extended hours around it,
// figures written as text ("$1,234.50", "+1.02", "N/A"), unknown symbols and foreign answers.
#include "quotesite/SiteClock.h"
#include "quotesite/sources/NasdaqJson.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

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

std::string Answer(const char* status, const Trade& primary,
                   const std::optional<Trade>& secondary = std::nullopt) {
    return std::string(
               "{\"data\":{\"symbol\":\"IBM\",\"companyName\":\"International Business "
               "Machines Corporation Common Stock\",\"stockType\":\"Common Stock\","
               "\"exchange\":\"NYSE\",\"marketStatus\":\"") +
           status + "\",\"primaryData\":" + Side(primary) +
           ",\"secondaryData\":" + Side(secondary) +
           "},\"message\":null,\"status\":{\"rCode\":200,\"bCodeMessage\":null}}";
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

TEST(NasdaqJson, ReadsEachSessionAndFiguresWrittenAsText) {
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
         Answer("Open", open),
         {QuoteState::Trades, 15012, 14910, std::nullopt, 15010, 15014, 1234567, NewYork(11, 22)}},
        // The extended-hours trade comes first: the row keeps the regular close, and the
        // after-hours change is measured from it.
        {"after hours",
         Answer("After-Hours",
                {"$151.00", "+1.90", "Dec 16, 2026 7:59 PM ET", "$150.95", "$151.05", "12,000"},
                closeAt),
         {QuoteState::Trades, 14910, 14960, 190, 15095, 15105, 2000000, NewYork(16, 0)}},
        {"pre-market below the close",
         Answer("Pre-Market", {"$148.00", "-1.10", "Dec 16, 2026 8:15 AM ET"}, closeAt),
         {QuoteState::Trades, 14910, 14960, -110, std::nullopt, std::nullopt, 2000000,
          NewYork(16, 0)}},
        {"closed without a second trade",
         Answer("Closed", {"$1,234.50", "UNCH", "Dec 16, 2026 4:00 PM ET", "", "$0.00", "0"}),
         {QuoteState::Trades, 123450, 123450, std::nullopt, std::nullopt, std::nullopt, 0,
          NewYork(16, 0)}},
        {"N/A and empty figures",
         Answer("Open", {"$150.12", "N/A", "N/A", "N/A", "", ""}),
         {QuoteState::Trades, 15012, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, QDateTime()}},
        {"open with a stray second trade",
         Answer("Open", open, closeAt),
         {QuoteState::Trades, 15012, 14910, std::nullopt, 15010, 15014, 1234567, NewYork(11, 22)}},
        {"no price at all",
         Answer("Open", {"N/A", "N/A", ""}),
         {QuoteState::Unavailable, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
          std::nullopt, QDateTime()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = quotesite::ReadNasdaqQuote(QByteArray::fromStdString(c.body), "IBM");
        ASSERT_TRUE(read.ok()) << read.error();
        const quotesite::QuoteFigures& figures = read.value();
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
    }
}

TEST(NasdaqJson, TellsAnUnknownSymbolFromAnAnswerThatIsNotItsFormat) {
    const auto unknown = quotesite::ReadNasdaqQuote(
        R"({"data":null,"message":null,"status":{"rCode":400,"bCodeMessage":[{"code":1001,)"
        R"("errorMessage":"Symbol not exists."}],"developerMessage":null}})",
        "NOSUCH");
    ASSERT_TRUE(unknown.ok()) << unknown.error();
    EXPECT_EQ(unknown.value().state, QuoteState::NotKnown);
    EXPECT_EQ(unknown.value().symbol, "NOSUCH");

    const char* foreign[] = {
        "",
        "<!DOCTYPE html><html><body>Access Denied</body></html>",
        "[1,2,3]",
        "{}",
        R"({"data":null,"status":{"rCode":200}})",
        R"({"data":"IBM","status":{"rCode":200}})",
        R"({"data":{"primaryData":)",
    };
    for (const char* body : foreign) {
        EXPECT_FALSE(quotesite::ReadNasdaqQuote(body, "IBM").ok()) << body;
    }
}

TEST(NasdaqJson, ReadsTheTimeForms) {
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
        EXPECT_EQ(quotesite::ReadNasdaqTime(c.text, &timeKnown), c.expected) << c.text;
        EXPECT_EQ(timeKnown, c.timeKnown) << c.text;
    }
}

}  // namespace
