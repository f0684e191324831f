#include "quote/Quote.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "quote/AsciiChars.h"
#include "quote/EntryLines.h"

namespace quote {
namespace {

using Wide = __int128;

constexpr Wide kLargest = std::numeric_limits<std::int64_t>::max();

Wide PowerOfTen(int digits) {
    Wide power = 1;
    for (int i = 0; i < digits; ++i) {
        power *= 10;
    }
    return power;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool Listed(std::string_view symbol, const std::vector<std::string>& symbols) {
    return std::find(symbols.begin(), symbols.end(), symbol) != symbols.end();
}

}  // namespace

std::optional<Decimal> Decimal::Read(std::string_view text, bool percent) {
    if (percent && !text.empty() && text.back() == '%') {
        text.remove_suffix(1);
    }
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    Wide units = 0;
    int digits = 0;
    bool anyDigit = false;
    bool point = false;
    bool lastWasComma = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (IsDigit(c)) {
            anyDigit = true;
            lastWasComma = false;
            units = units * 10 + (c - '0');
            if (point && ++digits > kMaxDecimalDigits) {
                return std::nullopt;
            }
            if (units > kLargest) {
                return std::nullopt;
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
    const auto value = static_cast<std::int64_t>(units);
    return Decimal(negative ? -value : value, digits);
}

std::optional<std::int64_t> Decimal::Scaled(int digits) const {
    Wide value = units_;
    if (digits >= digits_) {
        value *= PowerOfTen(digits - digits_);
    } else {
        const Wide divisor = PowerOfTen(digits_ - digits);
        const Wide magnitude = value < 0 ? -value : value;
        const Wide rounded = (magnitude + divisor / 2) / divisor;
        value = value < 0 ? -rounded : rounded;
    }
    if (value > kLargest || value < -kLargest) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

double Decimal::ToDouble() const {
    // Through the shortest text, so that 0.1 is the double nearest 0.1.
    return std::strtod(Text().c_str(), nullptr);
}

std::string Decimal::Text() const {
    Wide magnitude = units_ < 0 ? -static_cast<Wide>(units_) : static_cast<Wide>(units_);
    int digits = digits_;
    while (digits > 0 && magnitude % 10 == 0) {
        magnitude /= 10;
        --digits;
    }
    std::string out;
    do {
        out.insert(out.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    if (digits > 0) {
        if (static_cast<int>(out.size()) <= digits) {
            out.insert(0, static_cast<size_t>(digits) - out.size() + 1, '0');
        }
        out.insert(out.end() - digits, '.');
    }
    if (units_ < 0) {
        out.insert(out.begin(), '-');
    }
    return out;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    const int digits = std::max(a.digits_, b.digits_);
    const Wide left = static_cast<Wide>(a.units_) * PowerOfTen(digits - a.digits_);
    const Wide right = static_cast<Wide>(b.units_) * PowerOfTen(digits - b.digits_);
    return left < right
               ? std::strong_ordering::less
               : (left > right ? std::strong_ordering::greater : std::strong_ordering::equal);
}

Figure Figure::Of(std::string_view text, bool percent) {
    return {std::string(text), Decimal::Read(text, percent)};
}

const char* RowStatus(const Quote& quote) {
    switch (quote.state) {
        case Quote::State::Found:
            return "ok";
        case Quote::State::NotFound:
            return "not found";
        case Quote::State::NoLongerQuoted:
            return "delisted";
        case Quote::State::Unavailable:
            return "unavailable";
    }
    return "";
}

MoveCounts CountMoves(const Quote* quotes, int count) {
    MoveCounts counts;
    for (int i = 0; i < count; ++i) {
        const Quote& quote = quotes[i];
        if (!quote.Counted()) {
            continue;
        }
        const int sign = quote.percentChange.value->Sign();
        if (sign > 0) {
            ++counts.advancers;
        } else if (sign < 0) {
            ++counts.decliners;
        } else {
            ++counts.unchanged;
        }
    }
    return counts;
}

Move DelayedMove(const Quote& quote) {
    if (!quote.Counted()) {
        return Move::Plain;
    }
    return quote.percentChange.value->Sign() < 0 ? Move::Fall : Move::Rise;
}

Quote::State StatedState(std::string_view symbol, const std::vector<std::string>& unavailable,
                         const std::vector<std::string>& delisted, Quote::State otherwise) {
    // The site names a symbol as it took it from the request: upper case, blanks dropped.
    const std::string named = AsciiUpper(Trimmed(symbol));
    if (Listed(named, unavailable)) {
        return Quote::State::Unavailable;
    }
    if (Listed(named, delisted)) {
        return Quote::State::NoLongerQuoted;
    }
    return otherwise;
}

void SplitChangeItem(std::string_view text, Figure& change, Figure& percent) {
    const auto open = text.find(" (");
    if (open == std::string_view::npos || text.empty() || text.back() != ')') {
        change = Figure::Of(text);
        percent = {};
        return;
    }
    change = Figure::Of(text.substr(0, open));
    std::string percentText(text.substr(open + 2, text.size() - open - 3));
    const char sign = change.text.empty() ? ' ' : change.text.front();
    if ((sign == '+' || sign == '-') && !percentText.empty() && percentText.front() != '+' &&
        percentText.front() != '-') {
        percentText.insert(percentText.begin(), sign);
    }
    percent = Figure::Of(percentText, true);
}

bool IsStaleTime(std::string_view time) {
    time = Trimmed(time);
    size_t at = 0;
    int hourDigits = 0;
    while (at < time.size() && IsDigit(time[at]) && hourDigits < 3) {
        ++at;
        ++hourDigits;
    }
    if (hourDigits < 1 || hourDigits > 2 || at >= time.size() || time[at] != ':') {
        return true;
    }
    ++at;
    if (at + 2 > time.size() || !IsDigit(time[at]) || !IsDigit(time[at + 1])) {
        return true;
    }
    at += 2;
    if (at + 2 <= time.size()) {
        const char a = static_cast<char>(std::tolower(static_cast<unsigned char>(time[at])));
        const char m = static_cast<char>(std::tolower(static_cast<unsigned char>(time[at + 1])));
        if ((a == 'a' || a == 'p') && m == 'm') {
            at += 2;
        }
    }
    return at != time.size() && time[at] != ' ';
}

}  // namespace quote
