// Rows read back by field, the age rule, and the CSV and JSON writers checked by real readers:
// Python's csv module and QJsonDocument.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <string>
#include <vector>

#include "quote/QuoteExport.h"
#include "quote/QuoteFields.h"
#include "quote/RowTexts.h"
#include "support/TestSupport.h"

namespace {

using testsupport::DelayedRow;
using testsupport::NotFoundDelayedRow;
using testsupport::RtRow;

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

TEST(QuoteFields, DelayedRowsReadBackByField) {
    const quote::DelayedFields rise = quote::ReadDelayedFields(
        DelayedRow("IBM", "3:59pm", "224.90", "+", "2.29", "1.03", "1,234,567"));
    EXPECT_EQ(rise.symbol, "IBM");
    EXPECT_EQ(rise.time, "3:59pm");
    EXPECT_EQ(rise.zone, "ET");
    EXPECT_EQ(rise.price, "224.90");
    EXPECT_EQ(rise.change, "+2.29");
    EXPECT_EQ(rise.percentChange, "+1.03%");
    EXPECT_EQ(rise.volume, "1,234,567");
    EXPECT_TRUE(rise.found);
    EXPECT_FALSE(rise.stale);
    const quote::DelayedFigures figures = quote::FiguresOf(rise);
    EXPECT_DOUBLE_EQ(*figures.price, 224.90);
    EXPECT_DOUBLE_EQ(*figures.change, 2.29);
    EXPECT_DOUBLE_EQ(*figures.percentChange, 1.03);
    EXPECT_DOUBLE_EQ(*figures.volume, 1234567);

    const quote::DelayedFields fall =
        quote::ReadDelayedFields(DelayedRow("T", "Unknown", "27.21", "-", "0.42", "1.52", "N/A"));
    EXPECT_TRUE(fall.stale);
    EXPECT_DOUBLE_EQ(*quote::FiguresOf(fall).change, -0.42);
    EXPECT_FALSE(quote::FiguresOf(fall).volume.has_value());

    const quote::DelayedFields missing = quote::ReadDelayedFields(NotFoundDelayedRow("ABC"));
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(missing.stale);
    EXPECT_FALSE(quote::FiguresOf(missing).price.has_value());
}

quote::QuoteTable& TableWith(const std::vector<quote::QuoteRow>& rows) {
    static quote::QuoteTable table{};
    table = {};
    for (size_t i = 0; i < rows.size(); ++i) {
        table.Rows[i] = rows[i];
    }
    table.RowsStored = static_cast<int>(rows.size());
    table.QuoteCount = table.RowsStored + 3;  // lines beyond the rows stored are never read
    return table;
}

const std::vector<quote::QuoteRow> kDelayedRows = {
    DelayedRow("IBM", "3:59pm", "224.90", "+", "2.29", "1.03", "1,234,567"),
    DelayedRow("T", "12/15", "27.21", "-", "0.42", "1.52", "987"),
    NotFoundDelayedRow("ABC"),
    DelayedRow("Q\"X", "3:59pm", "1.00", "+", "0.00", "0.00", "0"),
};

std::vector<quote::RtFields> RtRows() {
    return {
        quote::ReadRtFields(RtRow("IBM", "2:30pm ET", "224.90", "+", "2.29 (1.03%)", "-",
                                  "0.10 (0.04%)", "224.86", "224.98"),
                            quote::kIndicatorRise),
        quote::ReadRtFields(RtRow("GONE", "", "", "-", "", "", "", "", ""),
                            quote::kIndicatorNotAvailable),
        quote::ReadRtFields(
            RtRow("OLD", "12/15", "10.00", "", "0.00 (0.00%)", "", "0.00 (0.00%)", "9.99", "10.01"),
            quote::kIndicatorNoChange),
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

TEST(QuoteCsv, DelayedRowsReadBackByARealCsvReaderWithTheirStatus) {
    std::vector<quote::DelayedFields> fields = quote::ReadDelayedRows(TableWith(kDelayedRows));
    fields.push_back(
        quote::ReadDelayedFields(DelayedRow("KO", "Unknown", "N/A", "+", "N/A", "N/A", "N/A")));
    fields.push_back(
        quote::ReadDelayedFields(DelayedRow("LEH", "3:59pm", "0.21", "-", "0.01", "4.54", "100")));
    // A price without a previous close: no change, no percent change, no volume given.
    quote::QuoteRow noChange{};
    const std::string noChangeText =
        testsupport::Columns(quote::kQuoteRowLastColumn + 1, {{0, "F"},
                                                              {8, "3:59pm"},
                                                              {15, "ET"},
                                                              {21, "12.50"},
                                                              {36, "N/A"},
                                                              {45, "N/A"},
                                                              {55, "N/A"}});
    std::memcpy(noChange.Text, noChangeText.c_str(), noChangeText.size() + 1);
    fields.push_back(quote::ReadDelayedFields(noChange));
    quote::MarkSourceStates(fields, {"KO", "ABC"}, {"LEH"});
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
    std::vector<quote::RtFields> fields = RtRows();
    fields.push_back(quote::ReadRtFields(RtRow("ZZZZ", "symbol not", "", "", "", "", "", "", ""),
                                         quote::kIndicatorNotAvailable));
    fields.push_back(
        quote::ReadRtFields(RtRow("KO", "Unknown ET", "N/A", "", "N/A", "", "N/A", "N/A", "N/A"),
                            quote::kIndicatorNoChange));
    quote::MarkSourceStates(fields, {"KO"}, {"GONE"});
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
    const QJsonObject load = ParseJson(
        quote::DelayedJson(quote::ReadDelayedRows(TableWith(kDelayedRows)), {2, 1, 1}, source));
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
                                               {"stale", false}}));
    EXPECT_TRUE(rows[1].toObject()["stale"].toBool());
    EXPECT_EQ(rows[1].toObject()["change"].toDouble(), -0.42);
    EXPECT_EQ(rows[1].toObject()["percentChange"].toDouble(), -1.52);
    EXPECT_EQ(rows[2].toObject(), (QJsonObject{{"symbol", "ABC"}, {"found", false}}));
    EXPECT_EQ(rows[3].toObject()["symbol"].toString(), "Q\"X");
}

TEST(QuoteJson, RealTimeLoadCarriesItsFieldsAndNoCounts) {
    const QJsonObject load = ParseJson(quote::RtJson(RtRows(), Source("t", "h:1")));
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
                                               {"stale", false}}));
    EXPECT_EQ(rows[1].toObject(),
              (QJsonObject{{"symbol", "GONE"}, {"found", true}, {"available", false}}));
    EXPECT_TRUE(rows[2].toObject()["stale"].toBool());
}

TEST(QuoteJson, ControlAndLatin1CharactersStayValid) {
    std::vector<quote::DelayedFields> rows(1);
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
    std::vector<quote::DelayedFields> fields = {
        quote::ReadDelayedFields(DelayedRow("KO", "Unknown", "N/A", "+", "N/A", "N/A", "N/A"))};
    quote::MarkSourceStates(fields, {"KO"}, {});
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
