// Cboe's delayed quote file read by its description: numbers as JSON numbers (or text), the
// trade time in New York time, zero bids and asks as none, no trade yet, unknown symbols, and
// answers that are not a file; and its daily historical chart file.
#include "quotesite/SiteClock.h"
#include "tests/quotesite/SourceAnswers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using quotesite::FetchResult;
using quotesite::QuoteState;

std::string File(const std::string& fields, const char* symbol = "IBM") {
    return std::string(R"({"timestamp":"2026-12-16 16:22:05","data":{"symbol":")") + symbol +
           R"(","security_type":"stock",)" + fields + "},\"symbol\":\"" + symbol + "\"}";
}

quotesite::QuotesReading Read(const std::string& body, int status = 200,
                              const char* type = "application/json") {
    return quotesite::ReadQuotesAnswer(sourcetest::BuiltIn("cboe"),
                                       sourcetest::Answer(body, status, type), {"IBM"});
}

TEST(CboeAnswers, ReadsTheFiguresOfAFile) {
    struct Case {
        const char* name;
        std::string body;
        QuoteState state;
        qint64 last;
        std::optional<qint64> previous;
        std::optional<qint64> bid;
        std::optional<qint64> ask;
        std::optional<qint64> volume;
        QDateTime time;
    };
    const QDateTime at(QDate(2026, 12, 16), QTime(11, 7, 31), quotesite::NewYorkZone());
    const Case cases[] = {
        {"numbers",
         File(R"("current_price":150.12,"price_change":1.02,"price_change_percent":0.68,)"
              R"("bid":150.1,"ask":150.14,"bid_size":3,"ask_size":5,"open":149.5,"high":151,)"
              R"("low":149,"prev_day_close":149.1,"volume":1234567,)"
              R"("last_trade_time":"2026-12-16T11:07:31")"),
         QuoteState::Trades, 15012, 14910, 15010, 15014, 1234567, at},
        {"no previous close: the price less the change",
         File(R"("current_price":150.12,"price_change":-1.5,"bid":0,"ask":0,)"
              R"("last_trade_time":"2026-12-16T11:07:31")"),
         QuoteState::Trades, 15012, 15162, std::nullopt, std::nullopt, std::nullopt, at},
        {"figures as text and nulls",
         File(R"("current_price":"150.12","prev_day_close":"149.10","bid":null,"ask":"N/A",)"
              R"("volume":null,"last_trade_time":null)"),
         QuoteState::Trades, 15012, 14910, std::nullopt, std::nullopt, std::nullopt, QDateTime()},
        {"no trade yet: the previous close stands",
         File(R"("current_price":0,"prev_day_close":149.1,"volume":0,)"
              R"("last_trade_time":"2026-12-15T16:00:00")"),
         QuoteState::NoTradeToday, 14910, 14910, std::nullopt, std::nullopt, 0, QDateTime()},
        {"no price at all", File(R"("current_price":null,"prev_day_close":0)"),
         QuoteState::Unavailable, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         QDateTime()},
        {"an index file", File(R"("current_price":6012.5,"prev_day_close":6000)", "_SPX"),
         QuoteState::Trades, 601250, 600000, std::nullopt, std::nullopt, std::nullopt, QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quotesite::QuotesReading read =
            quotesite::ReadQuotesAnswer(sourcetest::BuiltIn("cboe"), sourcetest::Answer(c.body),
                                        {std::string(c.name) == "an index file" ? "_SPX" : "IBM"});
        ASSERT_EQ(read.result, FetchResult::Ok) << read.cause.toStdString();
        ASSERT_EQ(read.figures.size(), 1u);
        const quotesite::QuoteFigures& figures = read.figures[0];
        EXPECT_EQ(figures.state, c.state);
        EXPECT_EQ(figures.lastCents, c.last);
        EXPECT_EQ(figures.previousCloseCents, c.previous);
        EXPECT_EQ(figures.bidCents, c.bid);
        EXPECT_EQ(figures.askCents, c.ask);
        EXPECT_EQ(figures.volume, c.volume);
        EXPECT_EQ(figures.tradeTime, c.time);
        // Cboe has no extended-hours price.
        EXPECT_EQ(figures.afterHoursChangeCents, std::nullopt);
    }
}

TEST(CboeAnswers, TellsUnknownSymbolsRefusalsAndWhatIsNotAQuoteFile) {
    // A symbol Cboe has no file for.
    const std::string denied =
        R"(<?xml version="1.0" encoding="UTF-8"?><Error><Code>AccessDenied</Code></Error>)";
    EXPECT_EQ(Read(denied, 403, "application/xml").result, FetchResult::NotKnown);
    EXPECT_EQ(Read("", 404, "text/plain").result, FetchResult::NotKnown);

    struct Faulty {
        std::string body;
        int status;
        FetchResult result;
        quotesite::SourceRefusal refusal;
    };
    using quotesite::SourceRefusal;
    const Faulty faulty[] = {
        {"", 200, FetchResult::BadFormat, SourceRefusal::None},
        {"<html><body>Request blocked</body></html>", 200, FetchResult::Refused,
         SourceRefusal::BlockPage},
        {"slow down", 429, FetchResult::Refused, SourceRefusal::TooManyRequests},
        {"oops", 500, FetchResult::HttpError, SourceRefusal::None},
        {"[]", 200, FetchResult::BadFormat, SourceRefusal::None},
        {R"({"timestamp":"2026-12-16 16:22:05"})", 200, FetchResult::BadFormat,
         SourceRefusal::None},
        {R"({"data":null})", 200, FetchResult::BadFormat, SourceRefusal::None},
        {R"({"data":{"symbol":"IBM","bid":1}})", 200, FetchResult::BadFormat, SourceRefusal::None},
        {R"({"data":{"current_price":)", 200, FetchResult::BadFormat, SourceRefusal::None},
        {File(R"("current_price":150.12)", "XOM"), 200, FetchResult::BadFormat,
         SourceRefusal::None},
        {File(R"("current_price":-3,"prev_day_close":149.1)"), 200, FetchResult::BadFormat,
         SourceRefusal::None},
    };
    for (const Faulty& f : faulty) {
        SCOPED_TRACE(f.body);
        const quotesite::QuotesReading read = Read(f.body, f.status);
        EXPECT_EQ(read.result, f.result) << read.cause.toStdString();
        EXPECT_EQ(read.refusal, f.refusal);
        EXPECT_TRUE(read.figures.empty());
    }
}

TEST(CboeAnswers, TheDailyHistoricalChartFileGivesAYearOfBars) {
    std::string bars;
    for (QDate day(2025, 11, 1); day <= QDate(2026, 12, 16); day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5) {
            bars.append(bars.empty() ? "" : ",");
            bars += R"({"date":")" + day.toString(Qt::ISODate).toStdString() +
                    R"(","open":1,"high":2,"low":1,"close":150.25,"volume":1000})";
        }
    }
    const auto read = quotesite::ReadHistoryAnswer(
        sourcetest::BuiltIn("cboe"),
        sourcetest::Answer(R"({"symbol":"IBM","data":[)" + bars + "]}"), QDate(2026, 12, 15));
    ASSERT_EQ(read.result, FetchResult::Ok) << read.cause.toStdString();
    EXPECT_TRUE(read.known);
    ASSERT_FALSE(read.bars.empty());
    EXPECT_EQ(read.bars.front().date, QDate(2025, 12, 16));
    EXPECT_EQ(read.bars.back().date, QDate(2026, 12, 15)) << "none after today";
    EXPECT_EQ(read.bars.back().closeCents, 15025);
    EXPECT_EQ(read.bars.back().volume, 1000);

    const auto unknown = quotesite::ReadHistoryAnswer(
        sourcetest::BuiltIn("cboe"), sourcetest::Answer("", 403, "application/xml"));
    EXPECT_EQ(unknown.result, FetchResult::Ok);
    EXPECT_FALSE(unknown.known);
    const auto empty = quotesite::ReadHistoryAnswer(sourcetest::BuiltIn("cboe"),
                                                    sourcetest::Answer(R"({"data":[]})"));
    EXPECT_FALSE(empty.known);
    const auto garbage = quotesite::ReadHistoryAnswer(
        sourcetest::BuiltIn("cboe"), sourcetest::Answer(R"({"data":[{"date":"x","close":"y"}]})"));
    EXPECT_EQ(garbage.result, FetchResult::BadFormat);
}

}  // namespace
