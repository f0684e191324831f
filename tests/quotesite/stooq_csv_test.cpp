// Stooq's CSV answers read in-process: the latest quotes and the daily history, in the shapes the
// source sends and the faults it may send instead.
#include "quotesite/SiteClock.h"
#include "quotesite/sources/StooqCsv.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quotesite::UpstreamBody;

constexpr char kHeader[] = "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume\r\n";
// 22:00:05 in Warsaw is 16:00:05 in New York in December.
constexpr char kIbmRow[] = "IBM.US,2026-12-15,22:00:05,180.1,183,179.5,182.34,181.1,3456789\r\n";
constexpr char kUnknownRow[] = "NOSUCH.US,N/D,N/D,N/D,N/D,N/D,N/D,N/D,N/D\r\n";
constexpr char kDowRow[] = "^DJI,2026-12-14,22:30:00,48010,48100,47800,48000.12,47900.5,\r\n";

std::string Optional(const std::optional<qint64>& value) {
    return value ? std::to_string(*value) : std::string("-");
}

// "symbol close prev volume New-York-time", "?" for the time of a day without one; or
// "symbol N/D" for a symbol the source does not know.
std::string Describe(const quotesite::StooqRow& row) {
    if (!row.known) {
        return row.symbol.toStdString() + " N/D";
    }
    std::string time = "-";
    if (row.tradeTime.isValid()) {
        time = row.tradeTime.toTimeZone(quotesite::NewYorkZone())
                   .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                   .toStdString();
        if (!row.timeKnown) {
            time = time.substr(0, 10) + " ?";
        }
    }
    return row.symbol.toStdString() + " " + std::to_string(row.closeCents) + " " +
           Optional(row.previousCloseCents) + " " + Optional(row.volume) + " " + time;
}

struct QuotesCase {
    const char* name;
    std::string body;
    UpstreamBody kind;
    std::vector<std::string> rows;
    int badRows;
};

TEST(StooqCsv, QuoteAnswersInEveryShapeTheSourceSends) {
    const std::string normal = std::string(kHeader) + kIbmRow + kUnknownRow + kDowRow;
    const std::string ibm = "ibm.us 18234 18110 3456789 2026-12-15 16:00:05";
    const std::vector<QuotesCase> cases = {
        {"normal, with an unknown symbol and an index of the session before",
         normal,
         UpstreamBody::Csv,
         {ibm, "nosuch.us N/D", "^dji 4800012 4790050 - 2026-12-14 16:30:00"},
         0},
        {"CR-only line ends",
         QByteArray::fromStdString(normal).replace("\r\n", "\r").toStdString(),
         UpstreamBody::Csv,
         {ibm, "nosuch.us N/D", "^dji 4800012 4790050 - 2026-12-14 16:30:00"},
         0},
        {"LF line ends, blank lines between rows",
         "Symbol,Date,Time,Close,Prev,Volume\n\nIBM.US,2026-12-15,22:00:05,182.34,181.1,3456789"
         "\n  \n",
         UpstreamBody::Csv,
         {ibm},
         0},
        {"mixed-case names",
         "SYMBOL,date,TIME,open,High,low,CLOSE,prev,VOLUME\nMsft.Us,2026-12-15,21:59:58,1,2,1,412."
         "5,"
         "411,22000000\n",
         UpstreamBody::Csv,
         {"msft.us 41250 41100 22000000 2026-12-15 15:59:58"},
         0},
        {"columns missing: a date alone is a day, no date no time",
         "Symbol,Date,Close\nIBM.US,2026-12-15,182.34\nMSFT.US,,412.5\n",
         UpstreamBody::Csv,
         {"ibm.us 18234 - - 2026-12-15 ?", "msft.us 41250 - - -"},
         0},
        {"extra columns in another order, a quoted comma",
         "Name,Close,Symbol,Open,Date,Time,Extra,Prev,Volume\n\"Microsoft, Inc.\",412.5,MSFT.US,1,"
         "2026-12-15,21:59:58,x,411,6\n",
         UpstreamBody::Csv,
         {"msft.us 41250 41100 6 2026-12-15 15:59:58"},
         0},
        {"no symbol column", "Close\n1.5\n", UpstreamBody::Csv, {" 150 - - -"}, 0},
        {"unreadable previous close, volume and time are figures not given",
         "Symbol,Date,Time,Close,Prev,Volume\nIBM.US,2026-12-15,25:61,182.34,abc,-5\n",
         UpstreamBody::Csv,
         {"ibm.us 18234 - - 2026-12-15 ?"},
         0},
        {"markup or a negative close in a row",
         std::string(kHeader) + kIbmRow +
             "MSFT.US,2026-12-15,22:00:05,1,2,1,<script>x</script>,"
             "411,100\r\nT.US,2026-12-15,22:00:05,1,2,1,-27.5,27,100\r\n",
         UpstreamBody::Csv,
         {ibm},
         2},
        {"every row unreadable",
         std::string(kHeader) + "IBM.US,2026-12-15,22:00:05,1,2,1,x,1,1\r\n",
         UpstreamBody::Garbage,
         {},
         1},
        {"the header alone", kHeader, UpstreamBody::Csv, {}, 0},
        {"an HTML page",
         "<!DOCTYPE html><html><body>Service unavailable</body></html>",
         UpstreamBody::Html,
         {},
         0},
        {"HTML after a blank", "\n  <HTML><body>Close</body></html>", UpstreamBody::Html, {}, 0},
        {"the daily limit text", "Exceeded the daily hits limit", UpstreamBody::OverLimit, {}, 0},
        {"an empty body", "", UpstreamBody::Empty, {}, 0},
        {"blanks only", " \r\n\t\n", UpstreamBody::Empty, {}, 0},
        {"garbage", "\x01\x02\x03 not, a, quote\n\x7f\x7f", UpstreamBody::Garbage, {}, 0},
        {"a header without Close",
         "Symbol,Date,Open\nIBM.US,2026-12-15,1\n",
         UpstreamBody::Garbage,
         {},
         0},
    };
    for (const QuotesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const quotesite::StooqQuotes quotes =
            quotesite::ParseStooqQuotes(QByteArray::fromStdString(c.body));
        EXPECT_EQ(quotes.kind, c.kind) << quotesite::DescribeBody(quotes.kind);
        std::vector<std::string> rows;
        for (const quotesite::StooqRow& row : quotes.rows) {
            rows.push_back(Describe(row));
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(quotes.badRows, c.badRows);
    }
}

// "date close volume" per bar, oldest first.
std::vector<std::string> Bars(const quotesite::StooqHistory& history) {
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
    UpstreamBody kind;
    bool noData;
    std::vector<std::string> bars;
};

TEST(StooqCsv, HistoryAnswersGiveAYearOfDistinctDaysUpToToday) {
    const QDate today(2026, 12, 15);
    const std::vector<HistoryCase> cases = {
        {"normal",
         "Date,Open,High,Low,Close,Volume\r\n2026-12-14,1,2,1,100.25,1000\r\n"
         "2026-12-15,1,2,1,101.5,2000\r\n",
         today,
         UpstreamBody::Csv,
         false,
         {"2026-12-14 10025 1000", "2026-12-15 10150 2000"}},
        {"the source's answer for an unknown symbol",
         "No data\r\n",
         today,
         UpstreamBody::Csv,
         true,
         {}},
        {"newest first, a date repeated: sorted, the first given kept",
         "Date,Close\n2026-01-02,1\n2026-01-01,3\n2026-01-02,2\n2026-01-02,4\n",
         today,
         UpstreamBody::Csv,
         false,
         {"2026-01-01 300 0", "2026-01-02 100 0"}},
        {"before 1900 and after today left out",
         "Date,Close\n1850-01-04,5000\n2026-12-14,1\n2099-01-04,5000\n2026-12-16,7\n",
         today,
         UpstreamBody::Csv,
         false,
         {"2026-12-14 100 0"}},
        {"without a today, a later date is kept",
         "Date,Close\n2026-12-14,1\n2026-12-16,7\n",
         QDate(),
         UpstreamBody::Csv,
         false,
         {"2026-12-14 100 0", "2026-12-16 700 0"}},
        {"only the year before the newest bar",
         "Date,Close\n2024-12-14,1\n2025-12-15,2\n2025-12-16,3\n2026-12-15,4\n",
         today,
         UpstreamBody::Csv,
         false,
         {"2025-12-16 300 0", "2026-12-15 400 0"}},
        {"unreadable rows dropped, an unreadable volume is none",
         "Volume,Close,Date\n5,x,2026-12-10\n6,1,15/12/2026\n,2,2026-12-11\nlots,3,2026-12-12\n"
         "\"1,500\",4,2026-12-13\n",
         today,
         UpstreamBody::Csv,
         false,
         {"2026-12-11 200 0", "2026-12-12 300 0", "2026-12-13 400 1500"}},
        {"CR-only line ends",
         "Date,Close\r2026-12-14,1\r2026-12-15,2\r",
         today,
         UpstreamBody::Csv,
         false,
         {"2026-12-14 100 0", "2026-12-15 200 0"}},
        {"every row unreadable", "Date,Close\nx,y\n", today, UpstreamBody::Garbage, false, {}},
        {"every row in the future",
         "Date,Close\n2027-01-04,1\n",
         today,
         UpstreamBody::Garbage,
         false,
         {}},
        {"a header without Close",
         "Date,Open\n2026-12-14,1\n",
         today,
         UpstreamBody::Garbage,
         false,
         {}},
        {"an HTML page",
         "<html><body>Date,Close</body></html>",
         today,
         UpstreamBody::Html,
         false,
         {}},
        {"the daily limit text",
         "Exceeded the daily hits limit",
         today,
         UpstreamBody::OverLimit,
         false,
         {}},
        {"an empty body", "", today, UpstreamBody::Empty, false, {}},
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const quotesite::StooqHistory history =
            quotesite::ParseStooqHistory(QByteArray::fromStdString(c.body), c.today);
        EXPECT_EQ(history.kind, c.kind) << quotesite::DescribeBody(history.kind);
        EXPECT_EQ(history.noData, c.noData);
        EXPECT_EQ(Bars(history), c.bars);
    }
}

// A history whose reader is no longer wanted stops early: here before the one readable line at
// its end.
TEST(StooqCsv, AHistoryReadStopsOnceItIsNoLongerWanted) {
    QByteArray body = "Date,Close\n";
    for (int i = 0; i < 10000; ++i) {
        body += "x,y\n";
    }
    body += "2026-12-14,1\n";
    const std::atomic<bool> wanted(false);
    const std::atomic<bool> abandoned(true);
    EXPECT_EQ(quotesite::ParseStooqHistory(body, QDate(2026, 12, 15), &wanted).bars.size(), 1u);
    const quotesite::StooqHistory stopped =
        quotesite::ParseStooqHistory(body, QDate(2026, 12, 15), &abandoned);
    EXPECT_TRUE(stopped.bars.empty());
}

}  // namespace
