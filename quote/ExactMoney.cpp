#include "quote/ExactMoney.h"
#include "quote/AsciiChars.h"

#include <limits>

namespace quote {
namespace {

using Wide = __int128;

constexpr Wide kLargest = std::numeric_limits<std::int64_t>::max();

std::optional<std::int64_t> Narrow(Wide value) {
    if (value > kLargest || value < -kLargest) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

Wide PowerOfTen(int digits) {
    Wide power = 1;
    for (int i = 0; i < digits; ++i) {
        power *= 10;
    }
    return power;
}

// numerator / denominator rounded half away from zero; denominator > 0.
Wide DivideRounded(Wide numerator, Wide denominator) {
    const bool negative = numerator < 0;
    const Wide magnitude = negative ? -numerator : numerator;
    const Wide quotient = (magnitude + denominator / 2) / denominator;
    return negative ? -quotient : quotient;
}

std::string Grouped(const std::string& digits) {
    std::string out;
    const size_t count = digits.size();
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string DigitsOf(Wide magnitude) {
    if (magnitude == 0) {
        return "0";
    }
    std::string digits;
    while (magnitude > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    }
    return digits;
}

// The decimals of value beyond `keep` (up to scaleDigits) that are all zero are dropped.
int NeededDigits(std::int64_t value, int scaleDigits, int keep) {
    int digits = scaleDigits;
    Wide rest = value < 0 ? -static_cast<Wide>(value) : static_cast<Wide>(value);
    while (digits > keep && rest % 10 == 0) {
        rest /= 10;
        --digits;
    }
    return digits;
}

}  // namespace

std::optional<std::int64_t> ReadScaled(std::string_view text, int digits, ExtraDigits extra) {
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    Wide whole = 0;
    Wide fraction = 0;
    int fractionDigits = 0;
    bool anyDigit = false;
    bool point = false;
    bool roundUp = false;
    bool lastWasComma = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (IsDigit(c)) {
            anyDigit = true;
            lastWasComma = false;
            if (!point) {
                whole = whole * 10 + (c - '0');
                if (whole > kLargest) {
                    return std::nullopt;
                }
            } else if (fractionDigits < digits) {
                fraction = fraction * 10 + (c - '0');
                ++fractionDigits;
            } else if (c != '0' && extra == ExtraDigits::Refuse) {
                return std::nullopt;
            } else if (fractionDigits == digits) {
                // The first digit beyond the scale decides the rounding.
                roundUp = c >= '5';
                ++fractionDigits;
            }
        } else if (c == ',' && !point && anyDigit && !lastWasComma) {
            lastWasComma = true;  // grouping in the whole part only
        } else if (c == '.' && !point && !lastWasComma) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit || lastWasComma) {
        return std::nullopt;
    }
    const int kept = fractionDigits < digits ? fractionDigits : digits;
    Wide value = whole * PowerOfTen(digits) + fraction * PowerOfTen(digits - kept);
    if (roundUp) {
        value += 1;
    }
    return Narrow(negative ? -value : value);
}

std::optional<std::int64_t> MulDivRounded(std::int64_t a, std::int64_t b, std::int64_t divisor) {
    if (divisor == 0) {
        return std::nullopt;
    }
    Wide numerator = static_cast<Wide>(a) * b;
    Wide denominator = divisor;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return Narrow(DivideRounded(numerator, denominator));
}

std::optional<std::int64_t> MoneyTimes(std::int64_t quantity, std::int64_t price) {
    return MulDivRounded(quantity, price, kQuantityScale);
}

std::optional<std::int64_t> PercentOf(std::int64_t part, std::int64_t whole) {
    return MulDivRounded(part, 100 * kPercentScale, whole);
}

std::optional<std::int64_t> CheckedSum(std::int64_t a, std::int64_t b) {
    return Narrow(static_cast<Wide>(a) + b);
}

std::string FormatScaled(std::int64_t value, int scaleDigits, int shownDigits, FigureStyle style) {
    Wide shown = value;
    if (shownDigits < scaleDigits) {
        shown = DivideRounded(shown, PowerOfTen(scaleDigits - shownDigits));
    } else {
        shown *= PowerOfTen(shownDigits - scaleDigits);
    }
    const bool negative = shown < 0;
    const Wide magnitude = negative ? -shown : shown;
    const Wide unit = PowerOfTen(shownDigits);
    const std::string whole = DigitsOf(magnitude / unit);
    std::string text = negative ? "-" : (style.plusSign && magnitude != 0 ? "+" : "");
    text += style.grouping ? Grouped(whole) : whole;
    if (shownDigits > 0) {
        std::string fraction = DigitsOf(magnitude % unit);
        fraction.insert(0, static_cast<size_t>(shownDigits) - fraction.size(), '0');
        text += '.';
        text += fraction;
    }
    return text;
}

std::string FormatMoney(std::int64_t units, FigureStyle style) {
    return FormatScaled(units, kMoneyDigits, kShownMoneyDigits, style);
}

std::string FormatPrice(std::int64_t units, FigureStyle style) {
    return FormatScaled(units, kMoneyDigits, NeededDigits(units, kMoneyDigits, kShownMoneyDigits),
                        style);
}

std::string FormatQuantity(std::int64_t millionths, FigureStyle style) {
    return FormatScaled(millionths, kQuantityDigits, NeededDigits(millionths, kQuantityDigits, 0),
                        style);
}

std::string FormatPercent(std::int64_t hundredths, FigureStyle style, bool withPercent) {
    std::string text = FormatScaled(hundredths, kPercentDigits, kPercentDigits, style);
    if (withPercent) {
        text += '%';
    }
    return text;
}

}  // namespace quote
