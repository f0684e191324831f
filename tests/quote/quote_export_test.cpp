// The quotes the row writers make, the age rule, and the CSV and JSON writers checked by real
// readers: Python's csv module and QJsonDocument.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <string>
#include <utility>
#include <vector>

#include "quote/QuoteExport.h"
#include "quote/QuoteValues.h"
#include "support/TestSupport.h"

namespace {

using quote::Decimal;
using testsupport::DelayedQuote;
using testsupport::DelayedQuoteOfWords;
using testsupport::NotFoundDelayedQuote;
using testsupport::RtQuoteOfItems;

TEST(QuoteAge, ClockTimesOfTodayAreFreshEverythingElseStale) {
    const struct {
        const char* time;
        bool stale;
    } cases[] = {
        {"4:00pm", false}, {"12:30PM", false}, {"9:31am ET", false}, {"14:05", false},
        {"Unknown", true}, {"12/15", true},    {"Dec 15", true},     {"", true},
        {"ET", true},      {"4:0pm", true},    {"4:00pmx", true},    {"123:00", true},
        {"N/A", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote::IsStaleTime(c.time), c.stale) << '"' << c.time << '"';
    }
}

// The writer of a delayed row makes its quote from the same words: texts as the row shows them,
// values exactly as the page wrote them, the change signed by the percent change when its word
// has no sign, and a figure too long for its field unavailable rather than cut.
TEST(QuoteValues, ADelayedRowsQuoteComesFromItsWords) {
    const quote::Quote rise =
        DelayedQuote("IBM", "3:59pm", "224.90", "+", "2.29", "1.03", "1,234,567");
    EXPECT_EQ(rise.symbol, "IBM");
    EXPECT_EQ(rise.state, quote::Quote::State::Found);
    EXPECT_EQ(rise.time, "3:59pm");
    EXPECT_EQ(rise.zone, "ET");
    EXPECT_EQ(rise.price.text, "224.90");
    EXPECT_EQ(rise.change.text, "+2.29");
    EXPECT_EQ(rise.percentChange.text, "+1.03%");
    EXPECT_EQ(rise.volume.text, "1,234,567");
    EXPECT_FALSE(rise.stale);
    EXPECT_EQ(rise.price.value, Decimal(22490, 2));
    EXPECT_EQ(rise.change.value, Decimal(229, 2));
    EXPECT_EQ(rise.percentChange.value, Decimal(103, 2));
    EXPECT_EQ(rise.volume.value, Decimal(1234567, 0));

    const quote::Quote fall = DelayedQuote("T", "Unknown", "27.21", "-", "0.42", "1.52", "N/A");
    EXPECT_TRUE(fall.stale);
    EXPECT_EQ(fall.change.value, Decimal(-42, 2));
    EXPECT_EQ(fall.percentChange.value, Decimal(-152, 2));
    EXPECT_FALSE(fall.volume.value.has_value());

    // A percent change is read whole, not from its first six characters; a change word with a
    // sign of its own keeps it.
    const quote::Quote big = DelayedQuoteOfWords(" NVDA 4:00pm ET 9.50 -4.10 -123.45% 100 ");
    EXPECT_EQ(big.percentChange.value, Decimal(-12345, 2));
    EXPECT_EQ(big.change.value, Decimal(-410, 2));

    // Too long for their fields: a price of 15 characters, a volume past the row's end.
    const quote::Quote tooLong = DelayedQuoteOfWords(
        " XOM 4:00pm ET 123456789012.345 0.10 +0.01% 1234567890123456789012345 ");
    EXPECT_EQ(tooLong.price.text, "N/A");
    EXPECT_FALSE(tooLong.price.value.has_value());
    EXPECT_EQ(tooLong.volume.text, "N/A");
    EXPECT_FALSE(tooLong.volume.value.has_value());
    EXPECT_EQ(tooLong.percentChange.value, Decimal(1, 2));

    const quote::Quote missing = NotFoundDelayedQuote("ABC");
    EXPECT_FALSE(missing.Found());
    EXPECT_FALSE(missing.HasFigures());
    EXPECT_FALSE(missing.Counted()) << "a symbol not found counts nowhere";
    EXPECT_FALSE(missing.stale);
    EXPECT_FALSE(missing.price.value.has_value());
}

TEST(QuoteValues, DecimalsAreExactAndOrderedByValue) {
    const struct {
        const char* text;
        bool percent;
        std::optional<Decimal> value;
        const char* shortest;
    } cases[] = {
        {"1,234,567", false, Decimal(1234567, 0), "1234567"},
        {"+0.10", false, Decimal(10, 2), "0.1"},
        {"-0.00", false, Decimal(0, 2), "0"},
        {"-2.63%", true, Decimal(-263, 2), "-2.63"},
        {"0.0001", false, Decimal(1, 4), "0.0001"},
        {"2.63%", false, std::nullopt, ""},  // a "%" only where a percent is read
        {"N/A", false, std::nullopt, ""},
        {"1e5", false, std::nullopt, ""},
        {"1,,000", false, std::nullopt, ""},
        {"99999999999999999999", false, std::nullopt, ""},  // does not fit
        {"", false, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Decimal> read = Decimal::Read(c.text, c.percent);
        EXPECT_EQ(read, c.value);
        if (read) {
            EXPECT_EQ(read->Text(), c.shortest);
        }
    }
    EXPECT_LT(*Decimal::Read("0.1"), *Decimal::Read("0.10001"));
    EXPECT_EQ(*Decimal::Read("0.10"), *Decimal::Read("0.1"));
    EXPECT_GT(*Decimal::Read("-0.5"), *Decimal::Read("-0.55"));
    EXPECT_EQ(Decimal::Read("150.2555")->Scaled(2), 15026);  // half away from zero
    EXPECT_EQ(Decimal::Read("-0.005")->Scaled(2), -1);
}

std::vector<quote::Quote> DelayedQuotes() {
    return {
        DelayedQuote("IBM", "3:59pm", "224.90", "+", "2.29", "1.03", "1,234,567"),
        DelayedQuote("T", "12/15", "27.21", "-", "0.42", "1.52", "987"),
        NotFoundDelayedQuote("ABC"),
        DelayedQuote("Q\"X", "3:59pm", "1.00", "+", "0.00", "0.00", "0"),
    };
}

constexpr double kRise = quote::kIndicatorRise;
constexpr double kFall = quote::kIndicatorFall;
constexpr double kFlat = quote::kIndicatorNoChange;
constexpr double kNotGiven = quote::kIndicatorNotAvailable;

std::vector<quote::Quote> RtQuotes() {
    return {
        RtQuoteOfItems(
            {"IBM", "2:30pm ET", "224.90", "2.29 (1.03%)", "0.10 (0.04%)", "224.86", "224.98"},
            kRise, kFall),
        RtQuoteOfItems({"GONE", "no longer quoted"}, kNotGiven, kNotGiven,
                       quote::Quote::State::NoLongerQuoted),
        RtQuoteOfItems({"OLD", "12/15", "10.00", "0.00 (0.00%)", "0.00 (0.00%)", "9.99", "10.01"},
                       kFlat, kFlat),
    };
}

// Parses CSV with Python's csv module and prints one field a line, rows separated by "--".
std::vector<std::vector<std::string>> ParseCsvWithPython(const std::string& csv) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) {
        ADD_FAILURE() << "python3 is missing (scripts/deps test installs it)";
        return {};
    }
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import csv, io, sys, json\n"
                                          "data = sys.stdin.buffer.read().decode('utf-8')\n"
                                          "rows = list(csv.reader(io.StringIO(data, newline=''), "
                                          "strict=True))\n"
                                          "sys.stdout.write(json.dumps(rows))\n")});
    process.write(csv.data(), static_cast<qint64>(csv.size()));
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    std::vector<std::vector<std::string>> result;
    for (const QJsonValue& row : rows) {
        std::vector<std::string> fields;
        for (const QJsonValue& field : row.toArray()) {
            fields.push_back(field.toString().toStdString());
        }
        result.push_back(fields);
    }
    return result;
}

// A table's quotes by row: a worker's table drops the pages it handed on, and a listing's end
// takes the quotes out rather than copying them.
TEST(QuoteValues, AColumnKeepsTheRowsItWasNotToldToDrop) {
    quote::QuoteColumn column;
    for (int row = 0; row < 40; ++row) {
        column[row].symbol = "S" + std::to_string(row);
    }
    column.DropBefore(20);
    EXPECT_EQ(column[19].symbol, "") << "handed on";
    EXPECT_EQ(std::as_const(column)[25].symbol, "S25");
    column[45].symbol = "S45";
    EXPECT_EQ(std::as_const(column)[45].symbol, "S45");
    EXPECT_EQ(std::as_const(column)[44].symbol, "") << "a row never written";
    column[3].symbol = "late";  // a row already dropped takes no write
    EXPECT_EQ(std::as_const(column)[3].symbol, "");

    quote::QuoteColumn shown;
    shown.Reserve(3);
    shown[0].symbol = "A";
    shown[1].symbol = "B";
    const std::vector<quote::Quote> taken = shown.TakeFirst(3);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[1].symbol, "B");
    EXPECT_EQ(taken[2].symbol, "") << "the rows asked for, written or not";
    EXPECT_EQ(std::as_const(shown)[0].symbol, "") << "the column keeps none";
}

TEST(QuoteCsv, DelayedRowsReadBackByARealCsvReaderWithTheirStatus) {
    std::vector<quote::Quote> fields = DelayedQuotes();
    fields.push_back(
        DelayedQuoteOfWords(" KO Unknown ET N/A N/A N/A N/A ", quote::Quote::State::Unavailable));
    fields.push_back(DelayedQuoteOfWords(" LEH 3:59pm ET 0.21 0.01 -4.54% 100 ",
                                         quote::Quote::State::NoLongerQuoted));
    // A price without a previous close: no change, no percent change, no volume given.
    fields.push_back(DelayedQuoteOfWords(" F 3:59pm ET 12.50 N/A N/A N/A "));
    const std::string csv = quote::DelayedCsv(fields);
    EXPECT_NE(csv.find("\"1,234,567\""), std::string::npos);  // a field with a comma is quoted
    EXPECT_NE(csv.find("\"Q\"\"X\""), std::string::npos);     // quotes are doubled
    EXPECT_NE(csv.find("\r\n"), std::string::npos);
    const auto rows = ParseCsvWithPython(csv);
    // A row without figures leaves them empty: a spreadsheet never reads "found" as a price.
    const std::vector<std::vector<std::string>> expected = {
        {"Symbol", "Time", "Zone", "Price", "Change", "%Change", "Volume", "Status"},
        {"IBM", "3:59pm", "ET", "224.90", "+2.29", "+1.03%", "1,234,567", "ok"},
        {"T", "12/15", "ET", "27.21", "-0.42", "-1.52%", "987", "ok"},
        {"ABC", "", "", "", "", "", "", "not found"},
        {"Q\"X", "3:59pm", "ET", "1.00", "+0.00", "+0.00%", "0", "ok"},
        {"KO", "", "", "", "", "", "", "unavailable"},
        {"LEH", "3:59pm", "ET", "0.21", "-0.01", "-4.54%", "100", "delisted"},
        {"F", "3:59pm", "ET", "12.50", "", "", "", "ok"},
    };
    EXPECT_EQ(rows, expected);
}

TEST(QuoteCsv, RealTimeRowsReadBackAsTheGridShowsThemWithTheirStatus) {
    std::vector<quote::Quote> fields = RtQuotes();
    fields.push_back(RtQuoteOfItems({"ZZZZ", "symbol not found", "0.00", "+0.00%", "0"}, kNotGiven,
                                    kNotGiven, quote::Quote::State::NotFound));
    fields.push_back(RtQuoteOfItems({"KO", "Unknown ET", "N/A", "N/A", "N/A", "N/A", "N/A"}, kFlat,
                                    kFlat, quote::Quote::State::Unavailable));
    const auto rows = ParseCsvWithPython(quote::RtCsv(fields));
    const std::vector<std::vector<std::string>> expected = {
        {"Symbol", "Time", "Trade", "Change", "%Change", "After Hrs Chg", "After Hrs %Chg", "Bid",
         "Ask", "Status"},
        {"IBM", "2:30pm ET", "224.90", "+2.29", "+1.03%", "-0.10", "-0.04%", "224.86", "224.98",
         "ok"},
        {"GONE", "", "", "", "", "", "", "", "", "delisted"},
        {"OLD", "12/15", "10.00", "0.00", "0.00%", "0.00", "0.00%", "9.99", "10.01", "ok"},
        {"ZZZZ", "", "", "", "", "", "", "", "", "not found"},
        {"KO", "", "", "", "", "", "", "", "", "unavailable"},
    };
    EXPECT_EQ(rows, expected);
}

QJsonObject ParseJson(const std::string& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

quote::LoadSource Source(const char* loadTime, const char* host) {
    quote::LoadSource source;
    source.loadTime = loadTime;
    source.host = host;
    return source;
}

TEST(QuoteJson, DelayedLoadIsOneObjectWithNumbersAsNumbers) {
    const quote::LoadSource source = Source("2026-12-16T14:30:05Z", "localhost:8080");
    std::vector<quote::Quote> quotes = DelayedQuotes();
    quotes[0].currency = "USD";  // as the page stated it; T's page stated none
    const QJsonObject load = ParseJson(quote::DelayedJson(quotes, {2, 1, 1}, source));
    EXPECT_EQ(load["tab"].toString(), "delayed");
    EXPECT_EQ(load["loadTime"].toString(), "2026-12-16T14:30:05Z");
    EXPECT_EQ(load["sourceHost"].toString(), "localhost:8080");
    EXPECT_EQ(load["counts"].toObject(),
              (QJsonObject{{"advancers", 2}, {"decliners", 1}, {"unchanged", 1}}));
    const QJsonArray rows = load["rows"].toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].toObject(), (QJsonObject{{"symbol", "IBM"},
                                               {"found", true},
                                               {"available", true},
                                               {"time", "3:59pm"},
                                               {"zone", "ET"},
                                               {"price", 224.90},
                                               {"change", 2.29},
                                               {"percentChange", 1.03},
                                               {"volume", 1234567},
                                               {"stale", false},
                                               {"currency", "USD"}}));
    EXPECT_TRUE(rows[1].toObject()["stale"].toBool());
    EXPECT_TRUE(rows[1].toObject()["currency"].isNull()) << "unknown stays unknown";
    EXPECT_EQ(rows[1].toObject()["change"].toDouble(), -0.42);
    EXPECT_EQ(rows[1].toObject()["percentChange"].toDouble(), -1.52);
    EXPECT_EQ(rows[2].toObject(), (QJsonObject{{"symbol", "ABC"}, {"found", false}}));
    EXPECT_EQ(rows[3].toObject()["symbol"].toString(), "Q\"X");
}

TEST(QuoteJson, RealTimeLoadCarriesItsFieldsAndNoCounts) {
    const QJsonObject load = ParseJson(quote::RtJson(RtQuotes(), Source("t", "h:1")));
    EXPECT_EQ(load["tab"].toString(), "realtime");
    EXPECT_FALSE(load.contains("counts"));
    const QJsonArray rows = load["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject(), (QJsonObject{{"symbol", "IBM"},
                                               {"found", true},
                                               {"available", true},
                                               {"time", "2:30pm ET"},
                                               {"trade", 224.90},
                                               {"change", 2.29},
                                               {"percentChange", 1.03},
                                               {"afterHoursChange", -0.10},
                                               {"afterHoursPercentChange", -0.04},
                                               {"bid", 224.86},
                                               {"ask", 224.98},
                                               {"stale", false},
                                               {"currency", QJsonValue::Null}}));
    EXPECT_EQ(rows[1].toObject(),
              (QJsonObject{{"symbol", "GONE"}, {"found", true}, {"available", false}}));
    EXPECT_TRUE(rows[2].toObject()["stale"].toBool());
}

TEST(QuoteJson, ControlAndLatin1CharactersStayValid) {
    std::vector<quote::Quote> rows(1);
    rows[0].symbol = std::string("A\\\x01\xE9");
    const QJsonObject load = ParseJson(quote::DelayedJson(rows, {}, Source("t", "h")));
    EXPECT_EQ(load["rows"].toArray()[0].toObject()["symbol"].toString(),
              QString::fromUtf8("A\\\x01\xC3\xA9"));
}

TEST(QuoteJson, TheSourceAndUnavailableRowsAreStated) {
    quote::LoadSource source = Source("t", "127.0.0.1:8080");
    source.kind = quote::SourceKind::Live;
    source.name = "Stooq";
    source.trouble = "stooq.com unreachable since 4:02pm ET: time-out";
    const std::vector<quote::Quote> fields = {
        DelayedQuoteOfWords(" KO Unknown ET N/A N/A N/A N/A ", quote::Quote::State::Unavailable)};
    const QJsonObject load = ParseJson(quote::DelayedJson(fields, {}, source));
    EXPECT_EQ(load["source"].toObject(),
              (QJsonObject{{"kind", "live"},
                           {"name", "Stooq"},
                           {"trouble", "stooq.com unreachable since 4:02pm ET: time-out"}}));
    EXPECT_EQ(load["rows"].toArray()[0].toObject(),
              (QJsonObject{{"symbol", "KO"}, {"found", true}, {"available", false}}));
    const QJsonObject unknown = ParseJson(quote::RtJson({}, Source("t", "h:1")));
    EXPECT_EQ(unknown["source"].toObject(),
              (QJsonObject{{"kind", "unknown"}, {"name", ""}, {"trouble", QJsonValue::Null}}));
}

}  // namespace
