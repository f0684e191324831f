// Cboe's delayed quote file read into figures: numbers as JSON numbers (or text), the trade time
// in New York time, zero bids and asks as none, no trade yet, and answers that are not a file.
#include "quotesite/SiteClock.h"
#include "quotesite/sources/CboeJson.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using quotesite::QuoteState;

std::string File(const std::string& fields) {
    return R"({"timestamp":"2026-12-16 16:22:05","data":{"symbol":"IBM","security_type":"stock",)" +
           fields + "},\"symbol\":\"IBM\"}";
}

TEST(CboeJson, ReadsTheFiguresOfAFile) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = quotesite::ReadCboeQuote(QByteArray::fromStdString(c.body), "IBM");
        ASSERT_TRUE(read.ok()) << read.error();
        const quotesite::QuoteFigures& figures = read.value();
        EXPECT_EQ(figures.symbol, "IBM");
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

TEST(CboeJson, RefusesWhatIsNotAQuoteFile) {
    const char* foreign[] = {
        "",
        R"(<?xml version="1.0" encoding="UTF-8"?><Error><Code>AccessDenied</Code></Error>)",
        "<html><body>Request blocked</body></html>",
        "[]",
        R"({"timestamp":"2026-12-16 16:22:05"})",
        R"({"data":null})",
        R"({"data":{"symbol":"IBM","bid":1}})",
        R"({"data":{"current_price":)",
    };
    for (const char* body : foreign) {
        EXPECT_FALSE(quotesite::ReadCboeQuote(body, "IBM").ok()) << body;
    }
}

}  // namespace
