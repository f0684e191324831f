// Holdings in several currencies: each position valued in its quote's currency (pence as a
// hundredth of a pound), every added figure converted exactly into the holdings currency, a lot's
// cost at the rates of its date or today's, and no figure at all where no rate stands for it (a
// day the ECB did not publish, a currency it does not publish, no rates). The rates of the quote
// site read back, and the listing naming the currency of every figure and the rates' date.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote/ExactMoney.h"
#include "quote/Holdings.h"
#include "quote/HoldingsListing.h"
#include "quote/RatesAnswer.h"
#include "tests/quote/QuoteValues.h"

namespace {

using quote::HoldingPosition;
using quote::HoldingsReport;

quote::Quote Quoted(const std::string& symbol, const std::string& price, const std::string& change,
                    const char* currency) {
    const bool fall = change.front() == '-';
    quote::Quote row = testsupport::DelayedQuote(symbol, "2:15pm", price, fall ? "-" : "+",
                                                 change.substr(1), "0.50", "1000");
    if (currency != nullptr) {
        row.currency = currency;
    }
    return row;
}

// The ECB's rates of two days, as the quote site answers them.
quote::RateBook TwoDaysOfRates() {
    return quote::ReadRatesAnswer(
               "<!--quote-source kind=live name=ECB rates=2026%2D12%2D15 -->\n"
               "date,currency,rate\n"
               "2026-12-15,GBP,0.84638\n2026-12-15,USD,1.0856\n"
               "2024-03-01,GBP,0.85553\n2024-03-01,USD,1.083\n")
        .value()
        .book;
}

std::string Money(const std::optional<std::int64_t>& units) {
    return units ? quote::FormatScaled(*units, quote::kMoneyDigits, quote::kMoneyDigits, {}) : "-";
}

const HoldingPosition& PositionOf(const HoldingsReport& report, const std::string& symbol) {
    for (const HoldingPosition& position : report.positions) {
        if (position.symbol == symbol) {
            return position;
        }
    }
    ADD_FAILURE() << "no position " << symbol;
    return report.positions.front();
}

class HoldingsCurrencies : public ::testing::Test {
  protected:
    const quote::HoldingsFile file = quote::ParseHoldings(
        "IBM 10 150\n"
        "VOD.L 1000 68.5 2024-03-03\n"    // pence, bought when the pound stood higher, on a
                                          // Sunday: the Friday's rates stand for it
        "MC.PA 2 650 EUR\n"               // no date: at today's rates
        "BP.L 100 4.10 GBP 2024-03-10\n"  // a day of which no rate is known
        "TWX 5 100\n");                   // a currency the ECB does not publish
    const std::vector<quote::Quote> rows = {
        Quoted("IBM", "182.00", "+1.00", "USD"),   Quoted("VOD.L", "72.50", "+0.50", "GBp"),
        Quoted("MC.PA", "700.00", "-5.00", "EUR"), Quoted("BP.L", "470.00", "-2.00", "GBX"),
        Quoted("TWX", "95.00", "+1.00", "TWD"),
    };
    const quote::RateBook rates = TwoDaysOfRates();

    HoldingsReport InDollars() const {
        quote::HoldingsMoney money;
        money.currency = quote::TypedCurrencyUnit("usd");
        money.rates = &rates;
        money.ratesSource = "ECB";
        return quote::ComputeHoldings(file.lots, &rows, money);
    }
};

TEST_F(HoldingsCurrencies, EveryFigureIsConvertedExactlyAtTheRatesThatStandForIt) {
    ASSERT_TRUE(file.errors.empty());
    const HoldingsReport report = InDollars();
    const struct {
        const char* symbol;
        const char* currency;
        const char* localValue;
        const char* value;  // in dollars, to a hundredth of a cent
        const char* dayChange;
        const char* cost;
        const char* gain;
        const char* costRates;
        const char* noRate;
    } cases[] = {
        {"IBM", "USD", "1820.0000", "1820.0000", "10.0000", "1500.0000", "320.0000", "", ""},
        // 72,500 pence are 725.00 pounds, not 72,500.
        {"VOD.L", "GBp", "72500.0000", "929.9133", "6.4132", "867.1291", "62.7842",
         "cost at the rates of 2024-03-01", ""},
        {"MC.PA", "EUR", "1400.0000", "1519.8400", "-10.8560", "1411.2800", "108.5600",
         "cost at today's rates", ""},
        {"BP.L", "GBX", "47000.0000", "602.8403", "-2.5653", "-", "-", "",
         "no rate of 2024-03-10 for the cost"},
        {"TWX", "TWD", "475.0000", "-", "-", "-", "-", "",
         "no rate for TWD in the rates of 2026-12-15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        const HoldingPosition& p = PositionOf(report, c.symbol);
        EXPECT_EQ(p.currency, c.currency);
        EXPECT_FALSE(p.currencyAssumed);
        EXPECT_EQ(Money(p.localValue), c.localValue);
        EXPECT_EQ(Money(p.value), c.value);
        EXPECT_EQ(Money(p.dayChange), c.dayChange);
        EXPECT_EQ(Money(p.cost), c.cost);
        EXPECT_EQ(Money(p.gain), c.gain);
        EXPECT_EQ(p.costRates, c.costRates);
        EXPECT_EQ(p.noRate, c.noRate);
    }
    EXPECT_EQ(PositionOf(report, "VOD.L").dayChangePercent, 69) << "+0.69 %, as in pence";
    EXPECT_FALSE(PositionOf(report, "TWX").counted) << "never a guessed rate";

    const quote::HoldingsTotals& t = report.totals;
    EXPECT_EQ(t.currency, "USD");
    EXPECT_EQ(t.counted, 4);
    EXPECT_EQ(t.noRate, 1);
    EXPECT_EQ(t.withoutCost, 1);
    EXPECT_EQ(Money(t.value), "4872.5936");
    EXPECT_EQ(Money(t.dayChange), "2.9919");
    EXPECT_EQ(Money(t.cost), "3778.4091");
    EXPECT_EQ(Money(t.gain), "491.3442");
    EXPECT_EQ(t.gainPercent, 1300);
    EXPECT_EQ(PositionOf(report, "IBM").weightPercent, 3735);
    EXPECT_EQ(t.ratesDate, "2026-12-15");
    EXPECT_EQ(quote::TotalsNote(t),
              "1 left out (no exchange rate); 1 without cost; rates of 2026-12-15 (ECB)");
}

TEST_F(HoldingsCurrencies, WithoutRatesNoConvertedFigureIsGiven) {
    quote::HoldingsMoney money;
    money.currency = quote::TypedCurrencyUnit("USD");
    money.noRates = "127.0.0.1 unreachable since 2:30pm ET";
    const HoldingsReport report = quote::ComputeHoldings(file.lots, &rows, money);
    EXPECT_EQ(Money(PositionOf(report, "IBM").value), "1820.0000");
    const HoldingPosition& pence = PositionOf(report, "VOD.L");
    EXPECT_EQ(Money(pence.localValue), "72500.0000") << "its own currency needs no rate";
    EXPECT_EQ(Money(pence.value), "-");
    EXPECT_EQ(pence.noRate, "no exchange rates: 127.0.0.1 unreachable since 2:30pm ET");
    EXPECT_EQ(report.totals.counted, 1);
    EXPECT_EQ(Money(report.totals.value), "1820.0000");
    EXPECT_EQ(quote::TotalsNote(report.totals),
              "4 left out (no exchange rate); no exchange rates: 127.0.0.1 unreachable since "
              "2:30pm ET");
    const quote::HoldingsCells cells = quote::PositionCells(pence);
    EXPECT_EQ(cells[quote::kValue], "");
    EXPECT_EQ(cells[quote::kLocalValue], "72,500.00");
    EXPECT_EQ(cells[quote::kCurrency], "GBp");
}

TEST_F(HoldingsCurrencies, TheDefaultIsTheCurrencyMostOfThePortfolioIsQuotedIn) {
    const struct {
        std::vector<quote::Quote> rows;
        const char* expected;
    } cases[] = {
        {rows, "GBP"},  // pence and pounds are one currency: two positions of five
        {{Quoted("IBM", "1.00", "+0.00", "USD"), Quoted("MC.PA", "1.00", "+0.00", "EUR")},
         "USD"},                                             // a tie: the first position's
        {{Quoted("IBM", "1.00", "+0.00", nullptr)}, "USD"},  // none stated
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote::HoldingsCurrencyOf(file.lots, &c.rows, std::nullopt).code, c.expected);
    }
    EXPECT_EQ(quote::HoldingsCurrencyOf(file.lots, &rows, quote::TypedCurrencyUnit("eur")).code,
              "EUR");

    // A quote that states no currency is taken in the holdings currency, and the note says so.
    const std::vector<quote::Quote> someUnstated = {Quoted("IBM", "182.00", "+1.00", nullptr),
                                                    Quoted("MC.PA", "700.00", "-5.00", "EUR")};
    const quote::HoldingsFile two = quote::ParseHoldings("IBM 1\nMC.PA 1\n");
    quote::HoldingsMoney money;
    money.rates = &rates;
    money.ratesSource = "ECB";
    const HoldingsReport report = quote::ComputeHoldings(two.lots, &someUnstated, money);
    EXPECT_EQ(report.totals.currency, "EUR");
    EXPECT_TRUE(PositionOf(report, "IBM").currencyAssumed);
    EXPECT_EQ(Money(PositionOf(report, "IBM").value), "182.0000");
    EXPECT_EQ(quote::TotalsNote(report.totals),
              "2 without cost; 1 quote states no currency: taken in EUR");
}

TEST_F(HoldingsCurrencies, TheRatesAskedForAreThoseTheFiguresNeed) {
    const quote::RatesWanted wanted =
        quote::RatesNeeded(file.lots, &rows, quote::TypedCurrencyUnit("USD"));
    EXPECT_EQ(wanted.currencies, (std::vector<std::string>{"GBP", "EUR", "TWD", "USD"}));
    EXPECT_EQ(wanted.dates, (std::vector<std::string>{"2024-03-03", "2024-03-10"}));
    EXPECT_EQ(quote::RatesRequest(wanted.currencies, wanted.dates),
              "/q/fx?c=GBP,TWD,USD&on=2024-03-03,2024-03-10");
    // One currency in all: nothing to ask.
    const std::vector<quote::Quote> dollars = {Quoted("IBM", "182.00", "+1.00", "USD")};
    EXPECT_TRUE(
        quote::RatesNeeded(quote::ParseHoldings("IBM 10 150 2024-03-01\n").lots, &dollars, {})
            .currencies.empty());
}

TEST(RatesAnswer, IsReadWholeOrRefusedWithTheReason) {
    const platform::Result<quote::SiteRates> read = quote::ReadRatesAnswer(
        "<!--quote-source kind=simulated name=Simulated%20rates "
        "rates=2026%2D12%2D15 -->\r\ndate,currency,rate\r\n"
        "2026-12-15,JPY,162.35\r\n");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().source.kind, quote::SourceKind::Simulated);
    EXPECT_EQ(read.value().source.rates, "2026-12-15");
    EXPECT_EQ(read.value().book.Latest()->PerEuro("JPY"), 16235000000);

    const struct {
        const char* answer;
        const char* reason;
    } cases[] = {
        {"date,currency,rate\n2026-12-15,JPY,162.35\n", "states no source"},
        {"<!--quote-source kind=live name=ECB -->\n<html>", "not the rates' header"},
        {"<!--quote-source kind=live name=ECB -->\ndate,currency,rate\n2026-12-15,JPY\n",
         "line 3 is not a rate"},
        {"<!--quote-source kind=live name=ECB -->\ndate,currency,rate\n2026-12-15,GBp,1.2\n",
         "line 3 is not a rate"},
        {"<!--quote-source kind=live name=ECB -->\ndate,currency,rate\n12/15/2026,JPY,1\n",
         "line 3 is not a rate"},
        {"<!--quote-source kind=live name=ECB -->\ndate,currency,rate\n2026-12-15,JPY,-1\n",
         "line 3 is not a rate"},
        {"", "cut short"},
    };
    for (const auto& c : cases) {
        const platform::Result<quote::SiteRates> bad = quote::ReadRatesAnswer(c.answer);
        ASSERT_FALSE(bad) << c.answer;
        EXPECT_NE(bad.error().find(c.reason), std::string::npos) << bad.error();
    }
    // The trouble of a site without rates reads as any page's.
    const platform::Result<quote::SiteRates> none = quote::ReadRatesAnswer(
        "<!--quote-source kind=live name=ECB trouble=www.ecb.europa.eu%20unreachable -->\n"
        "date,currency,rate\n");
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none.value().book.Empty());
    EXPECT_EQ(none.value().source.trouble, "www.ecb.europa.eu unreachable");
}

}  // namespace
