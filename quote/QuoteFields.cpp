#include "quote/QuoteFields.h"
#include "quote/AsciiChars.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "quote/RowLayout.h"

namespace quote {
namespace {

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

// The field's text less surrounding blanks; empty when the row ends before the field.
std::string_view FieldView(std::string_view row, RowField field) {
    if (field.first >= static_cast<int>(row.size())) {
        return {};
    }
    return Trimmed(
        row.substr(static_cast<size_t>(field.first), static_cast<size_t>(field.length())));
}

std::string FieldOf(std::string_view row, RowField field) {
    return std::string(FieldView(row, field));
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
    if (FieldView(text, delayed_row::kSymbol).empty()) {
        return false;
    }
    const std::string_view time = FieldView(text, delayed_row::kTime);
    if (time == kNotFoundTime && FieldView(text, delayed_row::kZone) == kNotFoundZone &&
        FieldView(text, delayed_row::kPrice) == kNotFoundPrice) {
        return false;
    }
    return IsStaleTime(time);
}

bool RtRowIsStale(std::string_view text, double changeIndicator) {
    if (changeIndicator <= kIndicatorThreshold || FieldView(text, rt_row::kSymbol).empty() ||
        static_cast<int>(text.size()) <= rt_row::kTime.first) {
        return false;
    }
    const std::string_view time = FieldView(text, rt_row::kTime);
    return time != kRtNotFoundTime && IsStaleTime(time);
}

DelayedFields ReadDelayedFields(const QuoteRow& row) {
    const std::string_view text(row.Text, strnlen(row.Text, kQuoteRowSize));
    DelayedFields fields;
    fields.symbol = FieldOf(text, delayed_row::kSymbol);
    fields.time = FieldOf(text, delayed_row::kTime);
    fields.zone = FieldOf(text, delayed_row::kZone);
    fields.price = FieldOf(text, delayed_row::kPrice);
    const char sign = ColumnOf(text, delayed_row::kSignColumn);
    fields.change = Signed(sign, FieldOf(text, delayed_row::kChange));
    fields.percentChange = FieldOf(text, delayed_row::kPercent);
    fields.volume = FieldOf(text, delayed_row::kVolume);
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
    fields.symbol = FieldOf(text, rt_row::kSymbol);
    fields.time = FieldOf(text, rt_row::kTime);
    fields.found = fields.time != kRtNotFoundTime;
    fields.available = changeIndicator > kIndicatorThreshold;
    fields.delisted =
        fields.found && !fields.available && text.find(" no long") != std::string_view::npos;
    if (!fields.available) {
        // The grid shows only the symbol: no figure of the row is worth reading.
        fields.time.clear();
        return fields;
    }
    fields.trade = FieldOf(text, rt_row::kTrade);
    fields.change =
        Signed(ColumnOf(text, rt_row::kChangeSignColumn), FieldOf(text, rt_row::kChange));
    fields.afterHours =
        Signed(ColumnOf(text, rt_row::kAfterHoursSignColumn), FieldOf(text, rt_row::kAfterHours));
    fields.bid = FieldOf(text, rt_row::kBid);
    fields.ask = FieldOf(text, rt_row::kAsk);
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
