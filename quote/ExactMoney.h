#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Exact decimal figures for the holdings: money in hundredths of a cent, quantities in millionths
// of a share, percentages in hundredths of a percent, all as 64-bit integers. Products and
// quotients are taken in 128 bits and rounded half away from zero; a result that does not fit
// is empty. No binary floating point touches money.
namespace quote {

inline constexpr int kMoneyDigits = 4;  // hundredths of a cent
inline constexpr std::int64_t kMoneyScale = 10000;
inline constexpr int kQuantityDigits = 6;
inline constexpr std::int64_t kQuantityScale = 1000000;
inline constexpr int kPercentDigits = 2;  // percentages are kept and shown to 0.01 %
inline constexpr std::int64_t kPercentScale = 100;
inline constexpr int kShownMoneyDigits = 2;  // money is shown to the cent

// How a text with more decimals than the scale holds is taken.
enum class ExtraDigits { Refuse, Round };

// A decimal text filling the whole of `text`: an optional sign, digits (grouping commas allowed
// in the whole part), an optional point and fraction, as `digits` decimals. Empty for anything
// else, for more decimals than `digits` with ExtraDigits::Refuse, and for a value that does not
// fit.
std::optional<std::int64_t> ReadScaled(std::string_view text, int digits, ExtraDigits extra);

// a * b / divisor, rounded half away from zero; empty when the divisor is 0 or the result does
// not fit.
std::optional<std::int64_t> MulDivRounded(std::int64_t a, std::int64_t b, std::int64_t divisor);

// quantity (millionths) times price (hundredths of a cent), in hundredths of a cent.
std::optional<std::int64_t> MoneyTimes(std::int64_t quantity, std::int64_t price);

// part / whole as a percentage in hundredths of a percent; empty when whole is 0.
std::optional<std::int64_t> PercentOf(std::int64_t part, std::int64_t whole);

// a + b; empty when it does not fit.
std::optional<std::int64_t> CheckedSum(std::int64_t a, std::int64_t b);

struct FigureStyle {
    bool grouping = false;  // "1,234.50"
    bool plusSign = false;  // "+12.00" for a positive value
};

// value with `scaleDigits` decimals, rounded half away from zero to `shownDigits` decimals.
std::string FormatScaled(std::int64_t value, int scaleDigits, int shownDigits, FigureStyle style);
// Money to the cent, as in "1,234.57".
std::string FormatMoney(std::int64_t units, FigureStyle style = {});
// A price to the cent, or with up to four decimals when it has them, as in "0.3350" -> "0.335".
std::string FormatPrice(std::int64_t units, FigureStyle style = {});
// A quantity with as many decimals as it needs: "100", "0.5", "-12.125".
std::string FormatQuantity(std::int64_t millionths, FigureStyle style = {});
// A percentage, as in "+1.25%" with style.plusSign; without the "%" when withPercent is false.
std::string FormatPercent(std::int64_t hundredths, FigureStyle style = {}, bool withPercent = true);

}  // namespace quote
