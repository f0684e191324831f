#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Result.h"
#include "quote/Currency.h"

// Exchange rates as the European Central Bank publishes them, one set a working day: how many
// units of each currency one euro buys. A cross rate is taken through the euro, and every
// conversion is one exact product and quotient of integers, rounded once half away from zero:
// no binary floating point touches money (see ExactMoney.h).
namespace quote {

// Rates are kept to 10^-8: every figure the ECB has published fits exactly.
inline constexpr int kRateDigits = 8;
inline constexpr std::int64_t kRateScale = 100000000;
// The ECB publishes on working days only: a date's rates are those of the last day published on
// or before it, but no more than this many days before (the longest holiday closes the ECB's
// days for four), so a hole in the history is never filled with an old rate.
inline constexpr int kMaxRateGapDays = 7;

// The rates of one publication day.
struct RatesDay {
    std::string date;                             // "YYYY-MM-DD"
    std::map<std::string, std::int64_t> perEuro;  // major code -> units one euro buys, 10^-8

    // The rate of a major code; the euro's is 1. Empty when the day has none.
    std::optional<std::int64_t> PerEuro(const std::string& major) const;
};

// The days of rates known, by date.
class RateBook {
  public:
    // A day added again replaces the one before.
    void Add(RatesDay day);
    bool Empty() const { return days_.empty(); }
    // The latest day known; null when none is.
    const RatesDay* Latest() const;
    // The rates that stand for a date ("YYYY-MM-DD"): the last day on or before it, within
    // kMaxRateGapDays; null when there is none, or the date is no date.
    const RatesDay* On(std::string_view date) const;
    const std::map<std::string, RatesDay>& Days() const { return days_; }

  private:
    std::map<std::string, RatesDay> days_;  // ISO dates sort as their text does
};

// An amount converted, and the day of the rates it took (empty when none was needed: the same
// currency, or a minor unit of it).
struct Converted {
    std::int64_t amount = 0;  // hundredths of a cent of the target's unit
    std::string ratesDate;
};

// amount (hundredths of a cent of `from`) in `to`. Within one major currency no rate is needed
// (GBp to GBP is a hundredth); across currencies the day's rates are (null: none could be had).
// The reason in words when there is no rate for one of them, or the result does not fit.
platform::Result<Converted> ConvertMoney(std::int64_t amount, const CurrencyUnit& from,
                                         const CurrencyUnit& to, const RatesDay* rates);

// A rate's text: a decimal with at most kRateDigits decimals, more than zero. Empty otherwise.
std::optional<std::int64_t> ReadRate(std::string_view text);
// A rate as the ECB writes it, with the decimals it needs: "1.0856", "162.35", "0.84638".
std::string FormatRate(std::int64_t rate);

// Days since 1970-01-01 of a date written YYYY-MM-DD; empty for anything else, or no such day.
std::optional<int> DayNumberOf(std::string_view date);

}  // namespace quote
