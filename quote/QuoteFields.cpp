#include "quote/QuoteFields.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace quote {
namespace {

// Delayed row columns (first, one past last).
struct Span {
    int first;
    int end;
};
constexpr Span kDelayedSymbol{0, 8};
constexpr Span kDelayedTime{8, 15};
constexpr Span kDelayedZone{15, 21};
constexpr Span kDelayedPrice{21, 35};
constexpr int kDelayedSignColumn = 35;
constexpr Span kDelayedChange{36, 44};
constexpr Span kDelayedPercent{45, 55};
constexpr Span kDelayedVolume{55, 68};

// Real-time row columns.
constexpr Span kRtSymbol{0, 10};
constexpr Span kRtTime{10, 21};
constexpr Span kRtTrade{22, 34};
constexpr int kRtChangeSignColumn = 35;
constexpr Span kRtChange{36, 52};
constexpr int kRtAfterHoursSignColumn = 53;
constexpr Span kRtAfterHours{54, 70};
constexpr Span kRtBid{70, 81};
constexpr Span kRtAsk{81, 92};

// What the not-found text leaves in the fields it fills.
constexpr std::string_view kNotFoundTime = "symbol";
constexpr std::string_view kNotFoundZone = "not";
constexpr std::string_view kNotFoundPrice = "found";
constexpr std::string_view kRtNotFoundTime = "symbol not";

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string FieldOf(std::string_view row, Span span) {
    if (span.first >= static_cast<int>(row.size())) {
        return {};
    }
    return std::string(Trimmed(
        row.substr(static_cast<size_t>(span.first), static_cast<size_t>(span.end - span.first))));
}

char ColumnOf(std::string_view row, int column) {
    return column < static_cast<int>(row.size()) ? row[static_cast<size_t>(column)] : ' ';
}

// The sign column in front of a figure that carries none of its own.
std::string Signed(char sign, std::string text) {
    if (!text.empty() && (sign == '+' || sign == '-')) {
        text.insert(text.begin(), sign);
    }
    return text;
}

// "2.29 (1.03%)" with its sign: the change and the percent in the brackets, both signed.
void ReadChangePair(const std::string& text, std::optional<double>& change,
                    std::optional<double>& percent) {
    const auto open = text.find(" (");
    if (open == std::string::npos || text.back() != ')') {
        change = ReadFigure(text);
        return;
    }
    change = ReadFigure(std::string_view(text).substr(0, open));
    const std::string_view inside = std::string_view(text).substr(open + 2, text.size() - open - 3);
    percent = ReadFigure(inside);
    if (percent && change && *change < 0 && *percent > 0) {
        percent = -*percent;
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> ReadFigure(std::string_view text) {
    if (!text.empty() && text.back() == '%') {
        text.remove_suffix(1);
    }
    std::string plain;
    plain.reserve(text.size());
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    bool digits = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (IsDigit(c)) {
            digits = true;
            plain += c;
        } else if (c == ',' && !point && digits) {
            // grouping in the whole part only
        } else if (c == '.' && !point) {
            point = true;
            plain += c;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) {
        return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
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

bool DelayedRowIsStale(const QuoteRow& row) {
    const std::string_view text(row.Text, strnlen(row.Text, kQuoteRowSize));
    const auto field = [text](Span span) {
        if (span.first >= static_cast<int>(text.size())) {
            return std::string_view();
        }
        return Trimmed(text.substr(static_cast<size_t>(span.first),
                                   static_cast<size_t>(span.end - span.first)));
    };
    if (field(kDelayedSymbol).empty()) {
        return false;
    }
    const std::string_view time = field(kDelayedTime);
    if (time == kNotFoundTime && field(kDelayedZone) == kNotFoundZone &&
        field(kDelayedPrice) == kNotFoundPrice) {
        return false;
    }
    return IsStaleTime(time);
}

bool RtRowIsStale(std::string_view text, double changeIndicator) {
    if (changeIndicator <= kIndicatorThreshold || Trimmed(text.substr(0, kRtSymbol.end)).empty() ||
        static_cast<int>(text.size()) <= kRtTime.first) {
        return false;
    }
    const std::string_view time = Trimmed(text.substr(
        static_cast<size_t>(kRtTime.first), static_cast<size_t>(kRtTime.end - kRtTime.first)));
    return time != kRtNotFoundTime && IsStaleTime(time);
}

DelayedFields ReadDelayedFields(const QuoteRow& row) {
    const std::string_view text(row.Text, strnlen(row.Text, kQuoteRowSize));
    DelayedFields fields;
    fields.symbol = FieldOf(text, kDelayedSymbol);
    fields.time = FieldOf(text, kDelayedTime);
    fields.zone = FieldOf(text, kDelayedZone);
    fields.price = FieldOf(text, kDelayedPrice);
    const char sign = ColumnOf(text, kDelayedSignColumn);
    fields.change = Signed(sign, FieldOf(text, kDelayedChange));
    fields.percentChange = FieldOf(text, kDelayedPercent);
    fields.volume = FieldOf(text, kDelayedVolume);
    fields.found = !(fields.time == kNotFoundTime && fields.zone == kNotFoundZone &&
                     fields.price == kNotFoundPrice);
    fields.stale = fields.found && IsStaleTime(fields.time);
    return fields;
}

std::vector<DelayedFields> ReadDelayedRows(const QuoteTable& table) {
    std::vector<DelayedFields> rows;
    const int count = table.RowsStored < 0 ? 0 : std::min(table.RowsStored, kTableCapacity);
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        rows.push_back(ReadDelayedFields(table.Rows[row]));
    }
    return rows;
}

RtFields ReadRtFields(std::string_view text, double changeIndicator) {
    text = text.substr(0, std::min(text.size(), static_cast<size_t>(kRtRowLength)));
    if (const auto end = text.find('\0'); end != std::string_view::npos) {
        text = text.substr(0, end);
    }
    RtFields fields;
    fields.symbol = FieldOf(text, kRtSymbol);
    fields.time = FieldOf(text, kRtTime);
    fields.found = fields.time != kRtNotFoundTime;
    fields.available = changeIndicator > kIndicatorThreshold;
    fields.delisted =
        fields.found && !fields.available && text.find(" no long") != std::string_view::npos;
    if (!fields.available) {
        // The grid shows only the symbol: no figure of the row is worth reading.
        fields.time.clear();
        return fields;
    }
    fields.trade = FieldOf(text, kRtTrade);
    fields.change = Signed(ColumnOf(text, kRtChangeSignColumn), FieldOf(text, kRtChange));
    fields.afterHours =
        Signed(ColumnOf(text, kRtAfterHoursSignColumn), FieldOf(text, kRtAfterHours));
    fields.bid = FieldOf(text, kRtBid);
    fields.ask = FieldOf(text, kRtAsk);
    fields.stale = fields.found && IsStaleTime(fields.time);
    return fields;
}

const char* RowStatus(bool found, bool available, bool delisted) {
    if (!found) {
        return "not found";
    }
    if (delisted) {
        return "delisted";
    }
    return available ? "ok" : "unavailable";
}

namespace {

template <typename Row>
void MarkRows(std::vector<Row>& rows, const std::set<std::string>& unavailable,
              const std::set<std::string>& delisted) {
    for (Row& row : rows) {
        if (!row.found) {
            continue;
        }
        if (unavailable.count(row.symbol) != 0) {
            row.available = false;
            row.stale = false;
        }
        if (delisted.count(row.symbol) != 0) {
            row.delisted = true;
        }
    }
}

}  // namespace

void MarkSourceStates(std::vector<DelayedFields>& rows, const std::set<std::string>& unavailable,
                      const std::set<std::string>& delisted) {
    MarkRows(rows, unavailable, delisted);
}

void MarkSourceStates(std::vector<RtFields>& rows, const std::set<std::string>& unavailable,
                      const std::set<std::string>& delisted) {
    MarkRows(rows, unavailable, delisted);
}

DelayedFigures FiguresOf(const DelayedFields& fields) {
    DelayedFigures figures;
    if (!fields.found || !fields.available) {
        return figures;
    }
    figures.price = ReadFigure(fields.price);
    figures.change = ReadFigure(fields.change);
    figures.percentChange = ReadFigure(fields.percentChange);
    figures.volume = ReadFigure(fields.volume);
    return figures;
}

RtFigures FiguresOf(const RtFields& fields) {
    RtFigures figures;
    if (!fields.found || !fields.available) {
        return figures;
    }
    figures.trade = ReadFigure(fields.trade);
    ReadChangePair(fields.change, figures.change, figures.percentChange);
    ReadChangePair(fields.afterHours, figures.afterHours, figures.afterHoursPercent);
    figures.bid = ReadFigure(fields.bid);
    figures.ask = ReadFigure(fields.ask);
    return figures;
}

}  // namespace quote
