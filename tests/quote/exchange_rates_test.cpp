// Currencies and exchange rates: the minor units (a hundredth of their major unit), the exact
// conversion through the euro, the day whose rates stand for a date, and what cannot be converted.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "quote/Currency.h"
#include "quote/ExactMoney.h"
#include "quote/ExchangeRates.h"

namespace {

using quote::CurrencyUnit;
using quote::CurrencyUnitOf;
using quote::RatesDay;

std::int64_t Money(const char* text) {
    return *quote::ReadScaled(text, quote::kMoneyDigits, quote::ExtraDigits::Refuse);
}

CurrencyUnit Unit(const char* code) {
    return *CurrencyUnitOf(code);
}

// The ECB's figures of one day, as it writes them.
RatesDay Day15() {
    RatesDay day;
    day.date = "2026-12-15";
    for (const auto& [code, rate] : {std::pair{"USD", "1.0856"},
                                     {"GBP", "0.84638"},
                                     {"JPY", "162.35"},
                                     {"ZAR", "19.4970"},
                                     {"ILS", "4.0200"}}) {
        day.perEuro[code] = *quote::ReadRate(rate);
    }
    return day;
}

TEST(Currency, MinorUnitsAreAHundredthOfTheirMajorUnitBySpelling) {
    const struct {
        const char* code;
        const char* major;
        int perMajor;
    } cases[] = {
        {"GBp", "GBP", 100}, {"GBX", "GBP", 100}, {"ZAc", "ZAR", 100}, {"ILA", "ILS", 100},
        {"GBP", "GBP", 1},   {"USD", "USD", 1},   {"EUR", "EUR", 1},   {"TWD", "TWD", 1},
    };
    for (const auto& c : cases) {
        const std::optional<CurrencyUnit> unit = CurrencyUnitOf(c.code);
        ASSERT_TRUE(unit) << c.code;
        EXPECT_EQ(unit->code, c.code);
        EXPECT_EQ(unit->major, c.major) << c.code;
        EXPECT_EQ(unit->perMajor, c.perMajor) << c.code;
    }
    for (const char* bad : {"", "US", "USDX", "Gbp", "gBP", "US1", "U$D"}) {
        EXPECT_FALSE(CurrencyUnitOf(bad)) << bad;
    }
    // What a user types: a code in lower case too, never a guess at a mixed one.
    EXPECT_EQ(quote::TypedCurrencyUnit("usd")->code, "USD");
    EXPECT_EQ(quote::TypedCurrencyUnit("GBp")->perMajor, 100);
    EXPECT_FALSE(quote::TypedCurrencyUnit("Usd"));
}

TEST(ExchangeRates, ConvertsExactlyThroughTheEuroRoundingOnce) {
    const RatesDay day = Day15();
    const struct {
        const char* amount;
        const char* from;
        const char* to;
        const char* expected;  // to a hundredth of a cent
    } cases[] = {
        {"100", "USD", "EUR", "92.1150"},  // 100 / 1.0856 = 92.11495...
        {"100", "EUR", "USD", "108.5600"},
        // 10 shares at 485.20 pence: 48.52 pounds, not 4,852.
        {"4852", "GBp", "USD", "62.2336"},
        {"4852", "GBX", "USD", "62.2336"},
        {"1000", "JPY", "GBP", "5.2133"},
        {"12345.67", "ZAc", "USD", "6.8741"},
        {"250", "ILA", "EUR", "0.6219"},
        {"-100", "USD", "GBP", "-77.9643"},  // a short position's value keeps its sign
        {"0.01", "USD", "JPY", "1.4955"},
    };
    for (const auto& c : cases) {
        const platform::Result<quote::Converted> converted =
            quote::ConvertMoney(Money(c.amount), Unit(c.from), Unit(c.to), &day);
        ASSERT_TRUE(converted) << c.from << "->" << c.to << ": " << converted.error();
        EXPECT_EQ(converted.value().amount, Money(c.expected)) << c.amount << ' ' << c.from;
        EXPECT_EQ(converted.value().ratesDate, "2026-12-15");
    }
}

TEST(ExchangeRates, WithinOneCurrencyNoRateIsNeeded) {
    // Pence to pounds and back is a hundredth, with or without rates.
    const platform::Result<quote::Converted> pounds =
        quote::ConvertMoney(Money("4852.5"), Unit("GBp"), Unit("GBP"), nullptr);
    ASSERT_TRUE(pounds) << pounds.error();
    EXPECT_EQ(pounds.value().amount, Money("48.525"));
    EXPECT_EQ(pounds.value().ratesDate, "");
    EXPECT_EQ(quote::ConvertMoney(Money("1.23"), Unit("GBP"), Unit("GBp"), nullptr).value().amount,
              Money("123"));
    // A hundredth of a hundredth of a cent of pence rounds half away from zero.
    EXPECT_EQ(quote::ConvertMoney(50, Unit("GBp"), Unit("GBP"), nullptr).value().amount, 1);
    EXPECT_EQ(quote::ConvertMoney(-50, Unit("GBp"), Unit("GBP"), nullptr).value().amount, -1);
    EXPECT_EQ(quote::ConvertMoney(49, Unit("GBp"), Unit("GBP"), nullptr).value().amount, 0);
}

TEST(ExchangeRates, WhatCannotBeConvertedSaysWhyAndGivesNoFigure) {
    const RatesDay day = Day15();
    const struct {
        const char* from;
        const char* to;
        const RatesDay* rates;
        const char* reason;
    } cases[] = {
        {"USD", "EUR", nullptr, "no exchange rates"},
        {"TWD", "USD", &day, "no rate for TWD in the rates of 2026-12-15"},
        {"USD", "ARS", &day, "no rate for ARS in the rates of 2026-12-15"},
    };
    for (const auto& c : cases) {
        const platform::Result<quote::Converted> converted =
            quote::ConvertMoney(Money("100"), Unit(c.from), Unit(c.to), c.rates);
        ASSERT_FALSE(converted) << c.from << "->" << c.to;
        EXPECT_EQ(converted.error(), c.reason);
    }
    EXPECT_FALSE(quote::ConvertMoney(INT64_MAX / 2, Unit("EUR"), Unit("JPY"), &day));
}

TEST(ExchangeRates, ADateTakesTheLastDayPublishedOnOrBeforeItWithinAWeek) {
    quote::RateBook book;
    for (const char* date : {"2026-11-02", "2026-12-11", "2026-12-14", "2026-12-24"}) {
        RatesDay day;
        day.date = date;
        book.Add(day);
    }
    const struct {
        const char* asked;
        const char* used;  // empty: none stands for it
    } cases[] = {
        {"2026-12-14", "2026-12-14"},
        {"2026-12-12", "2026-12-11"},  // a Saturday: Friday's
        {"2026-12-13", "2026-12-11"},
        {"2026-12-31", "2026-12-24"},  // Christmas closes the ECB for days
        {"2027-01-01", ""},            // more than a week after the last day
        {"2026-12-01", ""},            // a hole in the history is no week-old rate
        {"2026-11-01", ""},            // before the first day
        {"2026-02-30", ""},
        {"12/14", ""},
    };
    for (const auto& c : cases) {
        const RatesDay* day = book.On(c.asked);
        EXPECT_EQ(day ? day->date : std::string(), c.used) << c.asked;
    }
    EXPECT_EQ(book.Latest()->date, "2026-12-24");
}

TEST(ExchangeRates, RatesAreReadAsPublishedAndWrittenBack) {
    const struct {
        const char* text;
        std::optional<std::int64_t> rate;
        const char* written;
    } cases[] = {
        {"1.0856", 108560000, "1.0856"},
        {"0.84638", 84638000, "0.84638"},
        {"17487.21", 1748721000000, "17487.21"},
        {"1", 100000000, "1.00"},
        {"0.000000001", std::nullopt, ""},
        {"0", std::nullopt, ""},
        {"-1.2", std::nullopt, ""},
        {"1,234.5", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"N/A", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote::ReadRate(c.text), c.rate) << c.text;
        if (c.rate) {
            EXPECT_EQ(quote::FormatRate(*c.rate), c.written);
        }
    }
}

}  // namespace
