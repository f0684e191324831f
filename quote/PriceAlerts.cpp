#include "quote/PriceAlerts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/FileOps.h"
#include "quote/EntryLines.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTable.h"
#include "quote/TradeSession.h"

namespace quote {
namespace {

constexpr int kRuleWords = 3;

std::optional<AlertKind> KindOf(std::string_view word) {
    const std::string upper = AsciiUpper(word);
    if (upper == "ABOVE") {
        return AlertKind::Above;
    }
    if (upper == "BELOW") {
        return AlertKind::Below;
    }
    if (upper == "MOVE") {
        return AlertKind::Move;
    }
    return std::nullopt;
}

const char* KindWord(AlertKind kind) {
    switch (kind) {
        case AlertKind::Above:
            return "above";
        case AlertKind::Below:
            return "below";
        case AlertKind::Move:
            return "move";
    }
    return "";
}

// A plain non-negative decimal number: digits with an optional point and fraction.
std::optional<double> ReadLimit(std::string_view word) {
    if (word.empty() || word.front() == '+' || word.front() == '-') {
        return std::nullopt;
    }
    double value = 0;
    const auto result =
        std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != word.data() + word.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string FigureText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string LimitText(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

platform::Result<AlertRule> ParseRule(std::string_view line, int number) {
    using Parsed = platform::Result<AlertRule>;
    const std::vector<std::string_view> words = EntryWords(line);
    if (words.size() != kRuleWords) {
        return Parsed::Fail("expected SYMBOL above|below|move NUMBER");
    }
    AlertRule rule;
    rule.line = number;
    rule.symbol = AsciiUpper(words[0]);
    if (rule.symbol.size() > static_cast<size_t>(kSlotMaxLength)) {
        return Parsed::Fail("symbol \"" + std::string(words[0]) + "\" is longer than " +
                            std::to_string(kSlotMaxLength) + " characters");
    }
    const std::optional<AlertKind> kind = KindOf(words[1]);
    if (!kind) {
        return Parsed::Fail("unknown word \"" + std::string(words[1]) +
                            "\": expected above, below or move");
    }
    rule.kind = *kind;
    std::string_view limitWord = words[2];
    if (rule.kind == AlertKind::Move && !limitWord.empty() && limitWord.back() == '%') {
        limitWord.remove_suffix(1);
    }
    const std::optional<double> limit = ReadLimit(limitWord);
    if (!limit) {
        return Parsed::Fail(QuotedWord(words[2]) + " is not a number");
    }
    rule.limit = *limit;
    rule.text = rule.symbol + " " + KindWord(rule.kind) + " " + LimitText(rule.limit);
    return Parsed::Ok(std::move(rule));
}

std::string FiringMessage(const AlertRule& rule, const QuoteReading& reading) {
    std::string message = rule.text;
    if (rule.kind == AlertKind::Move) {
        message += "%";
    }
    message += ": price " + FigureText(*reading.price);
    if (reading.percentChange) {
        message += " (" + std::string(*reading.percentChange >= 0 ? "+" : "") +
                   FigureText(*reading.percentChange) + "%)";
    }
    return message;
}

}  // namespace

AlertRules ParseAlertRules(std::string_view text) {
    AlertRules result;
    ForEachEntryLine(text, [&result](std::string_view line, int number) {
        if (platform::Result<AlertRule> rule = ParseRule(line, number)) {
            result.rules.push_back(std::move(rule.value()));
        } else {
            result.errors.push_back({number, rule.error()});
        }
    });
    return result;
}

std::string AlertsFileName(const std::string& portfolio) {
    return CaptureFileName(portfolio, kAlertsSuffix);
}

platform::Result<AlertRules> ReadAlertsFile(const std::string& path) {
    const platform::Result<std::string> text = platform::ReadWholeFile(path);
    if (!text) {
        return platform::Result<AlertRules>::Fail(text.error());
    }
    return platform::Result<AlertRules>::Ok(ParseAlertRules(text.value()));
}

namespace {

// The latest session of a load's quotes (today's, or at the weekend the last trading day's); an
// older quote says nothing about a rule.
LastSession LastSessionOfRows(const std::vector<Quote>& rows) {
    LastSession last;
    for (const Quote& row : rows) {
        if (row.HasFigures()) {
            last.Add(TradeSessionOf(row.time));
        }
    }
    return last;
}

std::optional<double> ValueOf(const Figure& figure) {
    return figure.value ? std::optional<double>(figure.value->ToDouble()) : std::nullopt;
}

}  // namespace

std::vector<QuoteReading> ReadingsOf(const std::vector<Quote>& rows) {
    const LastSession last = LastSessionOfRows(rows);
    std::vector<QuoteReading> readings;
    for (const Quote& row : rows) {
        if (!row.HasFigures() || last.IsOlder(TradeSessionOf(row.time))) {
            continue;
        }
        readings.push_back(
            {AsciiUpper(row.symbol), ValueOf(row.price), ValueOf(row.percentChange)});
    }
    return readings;
}

std::optional<bool> RuleHolds(const AlertRule& rule, const QuoteReading& reading) {
    switch (rule.kind) {
        case AlertKind::Above:
            return reading.price ? std::optional<bool>(*reading.price > rule.limit) : std::nullopt;
        case AlertKind::Below:
            return reading.price ? std::optional<bool>(*reading.price < rule.limit) : std::nullopt;
        case AlertKind::Move:
            return reading.percentChange
                       ? std::optional<bool>(std::fabs(*reading.percentChange) > rule.limit)
                       : std::nullopt;
    }
    return std::nullopt;
}

std::vector<AlertFiring> AlertState::Check(const std::vector<AlertRule>& rules,
                                           const std::vector<QuoteReading>& readings) {
    std::vector<AlertFiring> firings;
    std::map<std::string, bool> held;
    for (const AlertRule& rule : rules) {
        const auto reading =
            std::find_if(readings.begin(), readings.end(),
                         [&rule](const QuoteReading& r) { return r.symbol == rule.symbol; });
        const auto before = held_.find(rule.text);
        std::optional<bool> holds;
        if (reading != readings.end()) {
            holds = RuleHolds(rule, *reading);
        }
        if (!holds) {
            // Nothing known this time: the rule keeps what it knew.
            if (before != held_.end()) {
                held[rule.text] = before->second;
            }
            continue;
        }
        const bool heldBefore = before != held_.end() && before->second;
        held[rule.text] = *holds;
        if (*holds && !heldBefore && reading->price) {
            firings.push_back(
                {rule, *reading->price, reading->percentChange, FiringMessage(rule, *reading)});
        }
    }
    held_ = std::move(held);  // rules no longer in the file are forgotten
    return firings;
}

}  // namespace quote
