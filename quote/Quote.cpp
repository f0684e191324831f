#include "quote/Quote.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "quote/AsciiChars.h"
#include "quote/EntryLines.h"

namespace quote {
namespace {

using DecimalWide = __int128;

constexpr DecimalWide kDecimalLargest = std::numeric_limits<std::int64_t>::max();

DecimalWide TenTo(int digits) {
    DecimalWide power = 1;
    for (int i = 0; i < digits; ++i) {
        power *= 10;
    }
    return power;
}

std::string_view TrimmedText(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool ListedIn(std::string_view symbol, const std::vector<std::string>& symbols) {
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
    DecimalWide units = 0;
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
            if (units > kDecimalLargest) {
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
    DecimalWide value = units_;
    if (digits >= digits_) {
        value *= TenTo(digits - digits_);
    } else {
        const DecimalWide divisor = TenTo(digits_ - digits);
        const DecimalWide magnitude = value < 0 ? -value : value;
        const DecimalWide rounded = (magnitude + divisor / 2) / divisor;
        value = value < 0 ? -rounded : rounded;
    }
    if (value > kDecimalLargest || value < -kDecimalLargest) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

double Decimal::ToDouble() const {
    // Both terms exact in a double, so the one division gives the double nearest the value (0.1
    // for 0.1); otherwise through the shortest text.
    constexpr std::int64_t kExactInDouble = std::int64_t{1} << 53;
    constexpr int kExactPowersOfTen = 22;
    if (units_ > -kExactInDouble && units_ < kExactInDouble && digits_ <= kExactPowersOfTen) {
        double power = 1.0;
        for (int i = 0; i < digits_; ++i) {
            power *= 10.0;
        }
        return static_cast<double>(units_) / power;
    }
    return std::strtod(Text().c_str(), nullptr);
}

std::string Decimal::Text() const {
    DecimalWide magnitude =
        units_ < 0 ? -static_cast<DecimalWide>(units_) : static_cast<DecimalWide>(units_);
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
    const DecimalWide left = static_cast<DecimalWide>(a.units_) * TenTo(digits - a.digits_);
    const DecimalWide right = static_cast<DecimalWide>(b.units_) * TenTo(digits - b.digits_);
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

void QuoteColumn::DropBefore(int row) {
    if (row <= origin_) {
        return;
    }
    const size_t dropped = std::min(static_cast<size_t>(row - origin_), quotes_.size());
    quotes_.erase(quotes_.begin(), quotes_.begin() + static_cast<std::ptrdiff_t>(dropped));
    origin_ = row;
}

std::vector<Quote> QuoteColumn::TakeFirst(int count) {
    count = std::max(count, 0);
    std::vector<Quote> first;
    if (origin_ == 0) {
        first = std::move(quotes_);
        quotes_.clear();
        first.resize(static_cast<size_t>(count));
        return first;
    }
    first = First(count);
    quotes_.clear();
    return first;
}

std::vector<Quote> QuoteColumn::First(int count) const {
    std::vector<Quote> first;
    first.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row) {
        first.push_back((*this)[row]);
    }
    return first;
}

MoveCounts CountMoves(const std::vector<Quote>& quotes) {
    MoveCounts counts;
    for (const Quote& quote : quotes) {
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
    const std::string named = AsciiUpper(TrimmedText(symbol));
    if (ListedIn(named, unavailable)) {
        return Quote::State::Unavailable;
    }
    if (ListedIn(named, delisted)) {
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
    time = TrimmedText(time);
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
