// Holdings: reading the lots file, the exact decimal figures, and what the lots are worth by the
// rows of a load (several lots, shorts, fractions, missing costs, rows without a current quote,
// rounding at half a cent).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quote/ExactMoney.h"
#include "quote/Holdings.h"
#include "quote/HoldingsListing.h"
#include "support/TestSupport.h"

namespace {

using quote::ComputeHoldings;
using quote::HoldingLot;
using quote::HoldingPosition;
using quote::HoldingsReport;
using quote::ParseHoldings;
using quote::QuoteState;

// Money written as a decimal text, in hundredths of a cent.
std::int64_t M(const char* text) {
    return *quote::ReadScaled(text, quote::kMoneyDigits, quote::ExtraDigits::Refuse);
}
std::int64_t Q(const char* text) {
    return *quote::ReadScaled(text, quote::kQuantityDigits, quote::ExtraDigits::Refuse);
}
std::int64_t P(const char* text) {
    return *quote::ReadScaled(text, quote::kPercentDigits, quote::ExtraDigits::Refuse);
}

TEST(HoldingsFile, ReadsLotsCommentsAndBlankLines) {
    const quote::HoldingsFile read = ParseHoldings(
        "# my shares\n"
        "ibm 100\n"
        "\n"
        "  IBM\t10.5  150.25 2024-02-29   # a second lot\r\n"
        "MSFT -20 300\n"
        "T 0.000001 1,234.5678\n"
        "BRK.B 1 0");
    ASSERT_TRUE(read.errors.empty()) << read.errors[0].message;
    ASSERT_EQ(read.lots.size(), 5u);
    const HoldingLot& first = read.lots[0];
    EXPECT_EQ(first.symbol, "IBM");
    EXPECT_EQ(first.quantity, 100'000'000);
    EXPECT_FALSE(first.pricePaid);
    EXPECT_EQ(first.date, "");
    EXPECT_EQ(first.line, 2);
    EXPECT_EQ(read.lots[1].quantity, 10'500'000);
    EXPECT_EQ(read.lots[1].pricePaid, M("150.25"));
    EXPECT_EQ(read.lots[1].date, "2024-02-29");
    EXPECT_EQ(read.lots[1].line, 4);
    EXPECT_EQ(read.lots[2].quantity, -20'000'000);
    EXPECT_EQ(read.lots[3].quantity, 1);
    EXPECT_EQ(read.lots[3].pricePaid, 12'345'678);
    EXPECT_EQ(read.lots[4].pricePaid, 0);
    EXPECT_EQ(read.lots[4].line, 7);  // a last line without a line feed counts
}

TEST(HoldingsFile, BadLinesAreReportedWithTheirNumberAndSkipped) {
    const struct {
        const char* line;
        const char* messagePart;
    } cases[] = {
        {"IBM", "expected SYMBOL QUANTITY"},
        {"IBM 1 2 EUR 2024-01-01 more", "expected SYMBOL QUANTITY"},
        {"IBM 1 2 2024-01-01 more", "currency \"more\" is not a currency code"},
        {"IBM 1 2 EUR usd", "one currency a lot: \"usd\" is a second"},
        {"IBM 1 2 2024-01-01 2024-01-02", "one date a lot"},
        {"IBM 1 2 Eur", "currency \"Eur\""},
        {"TOOLONG 1", "longer than 6"},
        {"IBM lots", "quantity \"lots\""},
        {"IBM 1.0000001", "at most 6 decimals"},
        {"IBM 1e3", "quantity"},
        {"IBM 1 -5", "price paid \"-5\""},
        {"IBM 1 +5", "price paid"},
        {"IBM 1 $5", "price paid"},
        {"IBM 1 1.23456", "at most 4 decimals"},
        {"IBM 1 10 2023-02-29", "date \"2023-02-29\""},
        {"IBM 1 10 24-01-01", "YYYY-MM-DD"},
        {"IBM 1 10 2024-13-01", "date"},
    };
    std::string text = "IBM 1\n";
    for (const auto& c : cases) {
        text += std::string(c.line) + "\n";
    }
    const quote::HoldingsFile read = ParseHoldings(text);
    ASSERT_EQ(read.lots.size(), 1u);
    ASSERT_EQ(read.errors.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(read.errors[i].line, static_cast<int>(i) + 2);
        EXPECT_NE(read.errors[i].message.find(cases[i].messagePart), std::string::npos)
            << read.errors[i].message;
    }
}

TEST(HoldingsFile, IsNamedBesideThePortfolioAndAMissingOneSaysWhy) {
    EXPECT_EQ(quote::HoldingsFileName("input.txt"), "input_holdings.txt");
    EXPECT_EQ(quote::HoldingsFileName("/home/me/tech.txt"), "/home/me/tech_holdings.txt");
    EXPECT_EQ(quote::HoldingsFileName("list"), "list_holdings.txt");
    testsupport::TempDir dir;
    const auto missing = quote::ReadHoldingsFile(dir.file("none_holdings.txt"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    dir.write("a_holdings.txt", "IBM 1\nbad\n");
    const auto read = quote::ReadHoldingsFile(dir.file("a_holdings.txt"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().lots.size(), 1u);
    EXPECT_EQ(read.value().errors.size(), 1u);
}

TEST(ExactMoney, ReadsAndWritesDecimalsWithoutBinaryFractions) {
    using quote::ExtraDigits;
    using quote::ReadScaled;
    EXPECT_EQ(ReadScaled("0.1", 4, ExtraDigits::Refuse), 1000);
    EXPECT_EQ(ReadScaled("-1,234.5", 4, ExtraDigits::Refuse), -12'345'000);
    EXPECT_EQ(ReadScaled("+.5", 4, ExtraDigits::Refuse), 5000);
    EXPECT_EQ(ReadScaled("1.23450", 4, ExtraDigits::Refuse), 12345) << "a trailing zero is exact";
    EXPECT_EQ(ReadScaled("1.23455", 4, ExtraDigits::Refuse), std::nullopt);
    EXPECT_EQ(ReadScaled("1.23455", 4, ExtraDigits::Round), 12346);
    EXPECT_EQ(ReadScaled("-1.23455", 4, ExtraDigits::Round), -12346);
    EXPECT_EQ(ReadScaled("1.23454", 4, ExtraDigits::Round), 12345);
    for (const char* bad :
         {"", "-", ".", "1,", ",1", "1,,000", "1.2.3", "N/A", "1 2", "99999999999999999999"}) {
        EXPECT_EQ(ReadScaled(bad, 4, ExtraDigits::Round), std::nullopt) << bad;
    }
    // Half a cent and more away from zero; grouping and signs as asked.
    EXPECT_EQ(quote::FormatMoney(M("5.005")), "5.01");
    EXPECT_EQ(quote::FormatMoney(M("-5.005")), "-5.01");
    EXPECT_EQ(quote::FormatMoney(M("5.0049")), "5.00");
    EXPECT_EQ(quote::FormatMoney(M("1234567.1"), {true, true}), "+1,234,567.10");
    EXPECT_EQ(quote::FormatMoney(M("-0.004"), {true, true}), "0.00") << "no sign on zero";
    EXPECT_EQ(quote::FormatPrice(M("0.335")), "0.335");
    EXPECT_EQ(quote::FormatPrice(M("12")), "12.00");
    EXPECT_EQ(quote::FormatQuantity(Q("-12.125")), "-12.125");
    EXPECT_EQ(quote::FormatQuantity(Q("100")), "100");
    EXPECT_EQ(quote::FormatPercent(P("-0.5"), {false, true}), "-0.50%");
    // Products wider than 64 bits are taken exactly, and a result too large says so.
    EXPECT_EQ(quote::MoneyTimes(Q("1000000000"), M("1000")), M("1000000000000"));
    EXPECT_EQ(quote::MoneyTimes(Q("1000000000"), M("100000000000")), std::nullopt);
}

// The quote of a row of today's session unless its time says another.
quote::Quote Row(const char* symbol, const char* price, const char* change,
                 const char* time = "4:00pm") {
    quote::Quote row;
    row.symbol = symbol;
    row.time = time;
    row.price = quote::Figure::Of(price);
    row.change = quote::Figure::Of(change);
    row.stale = quote::IsStaleTime(time);
    return row;
}

quote::Quote NotFoundRow(const char* symbol) {
    quote::Quote row;
    row.symbol = symbol;
    row.state = quote::Quote::State::NotFound;
    row.figuresShown = false;
    return row;
}

std::string Shown(const std::optional<std::int64_t>& units) {
    return units ? quote::FormatMoney(*units) : "-";
}
std::string ShownPercent(const std::optional<std::int64_t>& hundredths) {
    return hundredths ? quote::FormatPercent(*hundredths) : "-";
}

TEST(HoldingsFigures, PositionsByTheRowsOfALoad) {
    const quote::HoldingsFile file = ParseHoldings(
        "IBM 10 100\n"
        "MSFT -10 300\n"  // short
        "IBM 5 110\n"     // a second lot of IBM
        "T 2.5 20\n"      // fractional
        "F 100\n"         // no price paid
        "ZZZZ 10 5\n"     // not found
        "OLD 10 5\n"      // stale quote
        "QQQ 1 1\n"       // not in the load
        "NA 1 1\n"        // no figures
        "H 0.5 10\n"      // half a cent
        "HS -0.5 10\n");
    ASSERT_TRUE(file.errors.empty());
    const std::vector<quote::Quote> rows = {
        Row("ibm", "120.00", "+2.00"), Row("MSFT", "290.00", "-5.00"),
        Row("T", "21.50", "+0.50"),    Row("F", "12.50", "-0.25"),
        NotFoundRow("ZZZZ"),           Row("OLD", "6.00", "+1.00", "12/15"),
        Row("NA", "N/A", "N/A"),       Row("H", "10.01", "+0.01"),
        Row("HS", "10.01", "+0.01"),   Row("IBM", "1.00", "+1.00"),  // a later IBM row
    };
    const HoldingsReport report = ComputeHoldings(file.lots, &rows);

    const struct {
        const char* symbol;
        const char* quantity;
        QuoteState state;
        const char* value;
        const char* dayChange;
        const char* dayPercent;
        const char* cost;
        const char* gain;
        const char* gainPercent;
        bool counted;
    } expected[] = {
        {"IBM", "15", QuoteState::Current, "1800.00", "30.00", "1.69%", "1550.00", "250.00",
         "16.13%", true},
        {"MSFT", "-10", QuoteState::Current, "-2900.00", "50.00", "1.69%", "-3000.00", "100.00",
         "3.33%", true},
        {"T", "2.5", QuoteState::Current, "53.75", "1.25", "2.38%", "50.00", "3.75", "7.50%", true},
        {"F", "100", QuoteState::Current, "1250.00", "-25.00", "-1.96%", "-", "-", "-", true},
        {"ZZZZ", "10", QuoteState::NotFound, "-", "-", "-", "50.00", "-", "-", false},
        {"OLD", "10", QuoteState::Stale, "60.00", "10.00", "20.00%", "50.00", "10.00", "20.00%",
         false},
        {"QQQ", "1", QuoteState::NotInPortfolio, "-", "-", "-", "1.00", "-", "-", false},
        {"NA", "1", QuoteState::Unavailable, "-", "-", "-", "1.00", "-", "-", false},
        {"H", "0.5", QuoteState::Current, "5.01", "0.01", "0.10%", "5.00", "0.01", "0.10%", true},
        {"HS", "-0.5", QuoteState::Current, "-5.01", "-0.01", "-0.10%", "-5.00", "-0.01", "-0.10%",
         true},
    };
    ASSERT_EQ(report.positions.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = expected[i];
        const HoldingPosition& p = report.positions[i];
        SCOPED_TRACE(e.symbol);
        EXPECT_EQ(p.symbol, e.symbol);
        EXPECT_EQ(quote::FormatQuantity(p.quantity), e.quantity);
        EXPECT_EQ(p.state, e.state);
        EXPECT_EQ(Shown(p.value), e.value);
        EXPECT_EQ(Shown(p.dayChange), e.dayChange);
        EXPECT_EQ(ShownPercent(p.dayChangePercent), e.dayPercent);
        EXPECT_EQ(Shown(p.cost), e.cost);
        EXPECT_EQ(Shown(p.gain), e.gain);
        EXPECT_EQ(ShownPercent(p.gainPercent), e.gainPercent);
        EXPECT_EQ(p.counted, e.counted);
    }
    EXPECT_EQ(report.positions[0].lots, 2);
    // Half a cent exactly: kept to the hundredth of a cent in the row.
    EXPECT_EQ(report.positions[8].value, M("5.005"));

    // Totals of the counted rows only: IBM, MSFT, T, F, H, HS; cost and gain without F.
    const quote::HoldingsTotals& t = report.totals;
    EXPECT_EQ(t.counted, 6);
    EXPECT_EQ(t.leftOut, 4);
    EXPECT_EQ(t.withoutCost, 1);
    EXPECT_EQ(t.value, M("203.75"));
    EXPECT_EQ(t.dayChange, M("56.25"));
    EXPECT_EQ(ShownPercent(t.dayChangePercent), "38.14%");  // 56.25 / 147.50
    EXPECT_EQ(t.cost, M("-1400.00"));
    EXPECT_EQ(t.gain, M("353.75"));
    EXPECT_EQ(ShownPercent(t.gainPercent), "25.27%");  // 353.75 / 1400
    // The share of each counted position in the net value.
    EXPECT_EQ(ShownPercent(report.positions[2].weightPercent), "26.38%");  // 53.75 / 203.75
    EXPECT_FALSE(report.positions[5].weightPercent) << "a stale position has no share";
    EXPECT_EQ(quote::TotalsNote(t), "4 left out (no current quote); 1 without cost");
}

// Totals add the exact row figures: two rows of 5.005 show 5.01 each and total 10.01.
TEST(HoldingsFigures, TotalsAddTheExactRowsNotTheRoundedOnes) {
    const quote::HoldingsFile file = ParseHoldings("A 0.5\nB 0.5\n");
    const std::vector<quote::Quote> rows = {Row("A", "10.01", "0.00"), Row("B", "10.01", "0.00")};
    const HoldingsReport report = ComputeHoldings(file.lots, &rows);
    EXPECT_EQ(Shown(report.positions[0].value), "5.01");
    EXPECT_EQ(Shown(report.totals.value), "10.01");
    EXPECT_EQ(ShownPercent(report.totals.dayChangePercent), "0.00%");
    EXPECT_FALSE(report.totals.cost) << "no position has a cost";
}

// At the weekend or on a holiday every quote is of the last session: that session values the
// portfolio and its change is the day's, named by its date; only older quotes are left out, with
// their date. A year may turn between the two, and a price file without times states no session.
TEST(HoldingsFigures, TheLastSessionValuesThePortfolioWhenNoQuoteIsOfToday) {
    const quote::HoldingsFile file = ParseHoldings("IBM 10 100\nKO 10 50\nOLD 10 5\nPF 2 10\n");
    struct Case {
        const char* name;
        std::vector<quote::Quote> rows;
        const char* session;
        std::vector<QuoteState> states;
        const char* value;
        const char* note;
        const char* oldCell;
    };
    const Case cases[] = {
        {"a Saturday",
         {Row("IBM", "120.00", "+2.00", "12/18"), Row("KO", "60.00", "-1.00", "12/18 ET"),
          Row("OLD", "6.00", "+1.00", "12/16"), Row("PF", "11.00", "+0.50", "Unknown")},
         "12/18",
         {QuoteState::Current, QuoteState::Current, QuoteState::Stale, QuoteState::Current},
         "1822.00",
         "session of 12/18; 1 left out (no current quote)",
         "stale (12/16)"},
        {"after new year's day",
         {Row("IBM", "120.00", "+2.00", "1/2"), Row("KO", "60.00", "-1.00", "01/02"),
          Row("OLD", "6.00", "+1.00", "12/31"), Row("PF", "11.00", "+0.50", "1/2")},
         "1/2",
         {QuoteState::Current, QuoteState::Current, QuoteState::Stale, QuoteState::Current},
         "1822.00",
         "session of 1/2; 1 left out (no current quote)",
         "stale (12/31)"},
        {"a price file without times",
         {Row("IBM", "120.00", "+2.00", "Unknown"), Row("KO", "60.00", "-1.00", ""),
          Row("OLD", "6.00", "+1.00", "Unknown"), Row("PF", "11.00", "+0.50", "Unknown")},
         "",
         {QuoteState::Current, QuoteState::Current, QuoteState::Current, QuoteState::Current},
         "1882.00",
         "",
         "current"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HoldingsReport report = ComputeHoldings(file.lots, &c.rows);
        ASSERT_EQ(report.positions.size(), c.states.size());
        for (size_t i = 0; i < c.states.size(); ++i) {
            EXPECT_EQ(report.positions[i].state, c.states[i]) << report.positions[i].symbol;
        }
        EXPECT_EQ(report.totals.sessionDate, c.session);
        EXPECT_EQ(Shown(report.totals.value), c.value);
        EXPECT_EQ(quote::TotalsNote(report.totals), c.note);
        EXPECT_EQ(quote::PositionCells(report.positions[2])[quote::kQuote], c.oldCell);
    }
}

TEST(HoldingsFigures, BeforeAnyLoadNothingIsPricedOrTotalled) {
    const quote::HoldingsFile file = ParseHoldings("IBM 10 100\n");
    const HoldingsReport report = ComputeHoldings(file.lots, nullptr);
    ASSERT_EQ(report.positions.size(), 1u);
    EXPECT_EQ(report.positions[0].state, QuoteState::NotLoaded);
    EXPECT_EQ(Shown(report.positions[0].cost), "1000.00");
    EXPECT_FALSE(report.totals.value);
    EXPECT_EQ(report.totals.leftOut, 1);
}

}  // namespace
