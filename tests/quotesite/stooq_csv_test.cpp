// Stooq's CSV answers read by its description: the latest quotes and the daily history, in the
// shapes the source sends and the faults and refusals it may send instead.
#include "quotesite/SiteClock.h"
#include "support/SourceStandIn.h"
#include "tests/quotesite/SourceAnswers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quotesite::FetchResult;
using quotesite::QuoteState;
using quotesite::SourceRefusal;

constexpr char kHeader[] = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n";
// 22:00:05 in Warsaw is 16:00:05 in New York in December.
constexpr char kIbmRow[] = "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,181.1,3456789\r\n";
constexpr char kUnknownRow[] = "NOSUCH.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n";
constexpr char kDowRow[] = "^DJI,2026-12-14,22:30:00,48010,48100,47800,48000.12,47900.5,\r\n";

std::string Optional(const std::optional<qint64>& value) {
    return value ? std::to_string(*value) : std::string("-");
}

// "name close prev volume New-York-time", "?" for the time of a day without one; or
// "name N/D" for a symbol the source does not know.
std::string Describe(const quotesite::QuoteFigures& figures) {
    if (figures.state == QuoteState::NotKnown) {
        return figures.symbol.toStdString() + " N/D";
    }
    std::string time = "-";
    if (figures.tradeTime.isValid()) {
        time = figures.tradeTime.toTimeZone(quotesite::NewYorkZone())
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   .toStdString();
        if (!figures.timeKnown) {
            time = time.substr(0, 10) + " ?";
        }
    }
    return figures.symbol.toStdString() + " " + std::to_string(figures.lastCents) + " " +
           Optional(figures.previousCloseCents) + " " + Optional(figures.volume) + " " + time;
}

struct QuotesCase {
    const char* name;
    std::string body;
    std::vector<QByteArray> asked;
    FetchResult result;
    std::vector<std::string> quotes;  // one per asked name when read
    int badRows;
};

TEST(StooqAnswers, QuoteAnswersInEveryShapeTheSourceSends) {
    const std::string normal = std::string(kHeader) + kIbmRow + kUnknownRow + kDowRow;
    const std::string ibm = "ibm.us 18234 18110 3456789 2026-12-15 16:00:05";
    const std::vector<QByteArray> three = {"ibm.us", "nosuch.us", "^dji"};
    const std::vector<QuotesCase> cases = {
        {"normal, with an unknown symbol and an index of the session before",
         normal,
         three,
         FetchResult::Ok,
         {ibm, "nosuch.us N/D", "^dji 4800012 4790050 - 2026-12-14 16:30:00"},
         0},
        {"CR-only line ends",
         QByteArray::fromStdString(normal).replace("\r\n", "\r").toStdString(),
         three,
         FetchResult::Ok,
         {ibm, "nosuch.us N/D", "^dji 4800012 4790050 - 2026-12-14 16:30:00"},
         0},
        {"LF line ends, blank lines between rows",
         "Symbol,Date,Time,Close,Prev,Volume\n\nIBM.US,2026-12-15,22:00:05,182.34,181.1,3456789"
         "\n  \n",
         {"ibm.us"},
         FetchResult::Ok,
         {ibm},
         0},
        {"mixed-case names",
         "SYMBOL,date,TIME,open,High,low,CLOSE,prev,VOLUME\nMsft.Us,2026-12-15,21:59:58,1,2,1,412."
         "5,411,22000000\n",
         {"msft.us"},
         FetchResult::Ok,
         {"msft.us 41250 41100 22000000 2026-12-15 15:59:58"},
         0},
        {"columns missing: a date alone is a day, no date no time",
         "Symbol,Date,Close\nIBM.US,2026-12-15,182.34\nMSFT.US,,412.5\n",
         {"ibm.us", "msft.us"},
         FetchResult::Ok,
         {"ibm.us 18234 - - 2026-12-15 ?", "msft.us 41250 - - -"},
         0},
        {"extra columns in another order, a quoted comma",
         "Name,Close,Symbol,Open,Date,Time,Extra,Prev,Volume\n\"Microsoft, Inc.\",412.5,MSFT.US,1,"
         "2026-12-15,21:59:58,x,411,6\n",
         {"msft.us"},
         FetchResult::Ok,
         {"msft.us 41250 41100 6 2026-12-15 15:59:58"},
         0},
        {"no symbol column: the rows in the order asked",
         "Close\n1.5\n2.5\n",
         {"a.us", "b.us"},
         FetchResult::Ok,
         {"a.us 150 - - -", "b.us 250 - - -"},
         0},
        {"unreadable previous close, volume and time are figures not given",
         "Symbol,Date,Time,Close,Prev,Volume\nIBM.US,2026-12-15,25:61,182.34,abc,-5\n",
         {"ibm.us"},
         FetchResult::Ok,
         {"ibm.us 18234 - - 2026-12-15 ?"},
         0},
        {"markup, a negative or a zero close in a row: that row is not read",
         std::string(kHeader) + kIbmRow +
             "MSFT.US,2026-12-15,22:00:05,1,2,1,<script>x</script>,411,100\r\n"
             "T.US,2026-12-15,22:00:05,1,2,1,-27.5,27,100\r\n"
             "GE.US,2026-12-15,22:00:05,1,2,1,0,27,100\r\n",
         {"ibm.us", "msft.us", "t.us", "ge.us"},
         FetchResult::Ok,
         {ibm, "msft.us N/D", "t.us N/D", "ge.us N/D"},
         3},
        {"every row unreadable",
         std::string(kHeader) + "IBM.US,2026-12-15,22:00:05,1,2,1,x,1,1\r\n",
         {"ibm.us"},
         FetchResult::BadFormat,
         {},
         1},
        {"the header alone", kHeader, {"ibm.us"}, FetchResult::BadFormat, {}, 0},
        {"rows of other symbols only",
         "Symbol,Date,Close\nXOM.US,2026-12-15,99\n",
         {"ibm.us"},
         FetchResult::BadFormat,
         {},
         0},
        {"an empty body", "", {"ibm.us"}, FetchResult::BadFormat, {}, 0},
        {"blanks only", " \r\n\t\n", {"ibm.us"}, FetchResult::BadFormat, {}, 0},
        {"garbage",
         "\x01\x02\x03 not, a, quote\n\x7f\x7f",
         {"ibm.us"},
         FetchResult::BadFormat,
         {},
         0},
        {"a header without Close",
         "Symbol,Date,Open\nIBM.US,2026-12-15,1\n",
         {"ibm.us"},
         FetchResult::BadFormat,
         {},
         0},
    };
    for (const QuotesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const quotesite::QuotesReading read = quotesite::ReadQuotesAnswer(
            sourcetest::BuiltIn("stooq"), sourcetest::Answer(c.body, 200, "text/csv"), c.asked);
        EXPECT_EQ(read.result, c.result) << read.cause.toStdString();
        std::vector<std::string> quotes;
        for (const quotesite::QuoteFigures& figures : read.figures) {
            quotes.push_back(Describe(figures));
        }
        EXPECT_EQ(quotes, c.quotes);
        EXPECT_EQ(read.badRows, c.badRows);
    }
}

TEST(StooqAnswers, RefusalsAreNamedForWhatTheyAre) {
    struct Case {
        std::string answer;  // a fixture of the stand-in
        SourceRefusal refusal;
    };
    const Case cases[] = {
        {"api-key-page", SourceRefusal::ApiKeyPage},
        {"browser-check", SourceRefusal::BrowserCheck},
        {"daily-limit", SourceRefusal::QuotaSpent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const std::string body = testsupport::FixtureBody("stooq", c.answer);
        ASSERT_FALSE(body.empty());
        const bool page = c.answer != "daily-limit";
        const quotesite::FetchOutcome outcome =
            sourcetest::Answer(body, 200, page ? "text/html; charset=utf-8" : "text/plain");
        const auto quotes =
            quotesite::ReadQuotesAnswer(sourcetest::BuiltIn("stooq"), outcome, {"ibm.us"});
        EXPECT_EQ(quotes.result, FetchResult::Refused);
        EXPECT_EQ(quotes.refusal, c.refusal);
        const auto history = quotesite::ReadHistoryAnswer(sourcetest::BuiltIn("stooq"), outcome);
        EXPECT_EQ(history.refusal, c.refusal);
    }
    // Any other page where CSV was expected is a web page instead of data.
    const auto other = quotesite::ReadQuotesAnswer(
        sourcetest::BuiltIn("stooq"),
        sourcetest::Answer("\n  <HTML><body>Close</body></html>", 200, "text/csv"), {"ibm.us"});
    EXPECT_EQ(other.refusal, SourceRefusal::BlockPage);
    EXPECT_TRUE(other.cause.contains("an HTML page instead of CSV")) << other.cause.toStdString();
}

// "date close volume" per bar, oldest first.
std::vector<std::string> Bars(const quotesite::HistoryReading& history) {
    std::vector<std::string> bars;
    for (const quotesite::ChartBar& bar : history.bars) {
        bars.push_back(bar.date.toString(Qt::ISODate).toStdString() + " " +
                       std::to_string(bar.closeCents) + " " + std::to_string(bar.volume));
    }
    return bars;
}

struct HistoryCase {
    const char* name;
    std::string body;
    QDate today;
    FetchResult result;
    bool known;
    std::vector<std::string> bars;
};

TEST(StooqAnswers, HistoryAnswersGiveAYearOfDistinctDaysUpToToday) {
    const QDate today(2026, 12, 15);
    const std::vector<HistoryCase> cases = {
        {"normal",
         "Date,Open,High,Low,Close,Volume\r\n2026-12-14,1,2,1,100.25,1000\r\n"
         "2026-12-15,1,2,1,101.5,2000\r\n",
         today,
         FetchResult::Ok,
         true,
         {"2026-12-14 10025 1000", "2026-12-15 10150 2000"}},
        {"the source's answer for an unknown symbol",
         "No data\r\n",
         today,
         FetchResult::Ok,
         false,
         {}},
        {"newest first, a date repeated: sorted, the first given kept",
         "Date,Close\n2026-01-02,1\n2026-01-01,3\n2026-01-02,2\n2026-01-02,4\n",
         today,
         FetchResult::Ok,
         true,
         {"2026-01-01 300 0", "2026-01-02 100 0"}},
        {"before 1900 and after today left out",
         "Date,Close\n1850-01-04,5000\n2026-12-14,1\n2099-01-04,5000\n2026-12-16,7\n",
         today,
         FetchResult::Ok,
         true,
         {"2026-12-14 100 0"}},
        {"without a today, a later date is kept",
         "Date,Close\n2026-12-14,1\n2026-12-16,7\n",
         QDate(),
         FetchResult::Ok,
         true,
         {"2026-12-14 100 0", "2026-12-16 700 0"}},
        {"only the year before the newest bar",
         "Date,Close\n2024-12-14,1\n2025-12-15,2\n2025-12-16,3\n2026-12-15,4\n",
         today,
         FetchResult::Ok,
         true,
         {"2025-12-16 300 0", "2026-12-15 400 0"}},
        {"unreadable rows dropped, an unreadable volume is none",
         "Volume,Close,Date\n5,x,2026-12-10\n6,1,15/12/2026\n,2,2026-12-11\nlots,3,2026-12-12\n"
         "\"1,500\",4,2026-12-13\n",
         today,
         FetchResult::Ok,
         true,
         {"2026-12-11 200 0", "2026-12-12 300 0", "2026-12-13 400 1500"}},
        {"CR-only line ends",
         "Date,Close\r2026-12-14,1\r2026-12-15,2\r",
         today,
         FetchResult::Ok,
         true,
         {"2026-12-14 100 0", "2026-12-15 200 0"}},
        {"every row unreadable", "Date,Close\nx,y\n", today, FetchResult::BadFormat, true, {}},
        {"every row in the future",
         "Date,Close\n2027-01-04,1\n",
         today,
         FetchResult::BadFormat,
         true,
         {}},
        {"a header without Close",
         "Date,Open\n2026-12-14,1\n",
         today,
         FetchResult::BadFormat,
         true,
         {}},
        {"an HTML page",
         "<html><body>Date,Close</body></html>",
         today,
         FetchResult::Refused,
         true,
         {}},
        {"the daily limit text",
         "Exceeded the daily hits limit",
         today,
         FetchResult::Refused,
         true,
         {}},
        {"an empty body", "", today, FetchResult::BadFormat, true, {}},
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const quotesite::HistoryReading history = quotesite::ReadHistoryAnswer(
            sourcetest::BuiltIn("stooq"), sourcetest::Answer(c.body, 200, "text/csv"), c.today);
        EXPECT_EQ(history.result, c.result) << history.cause.toStdString();
        EXPECT_EQ(history.known, c.known);
        EXPECT_EQ(Bars(history), c.bars);
    }
}

// A history whose reader is no longer wanted stops early: here before the one readable line at
// its end.
TEST(StooqAnswers, AHistoryReadStopsOnceItIsNoLongerWanted) {
    QByteArray body = "Date,Close\n";
    for (int i = 0; i < 10000; ++i) {
        body += "x,y\n";
    }
    body += "2026-12-14,1\n";
    const std::atomic<bool> wanted(false);
    const std::atomic<bool> abandoned(true);
    const quotesite::FetchOutcome outcome = sourcetest::Answer(body.toStdString(), 200, "text/csv");
    EXPECT_EQ(quotesite::ReadHistoryAnswer(sourcetest::BuiltIn("stooq"), outcome,
                                           QDate(2026, 12, 15), &wanted)
                  .bars.size(),
              1u);
    const quotesite::HistoryReading stopped = quotesite::ReadHistoryAnswer(
        sourcetest::BuiltIn("stooq"), outcome, QDate(2026, 12, 15), &abandoned);
    EXPECT_TRUE(stopped.bars.empty());
}

}  // namespace
