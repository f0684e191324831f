#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "quote/Quote.h"

// Price alerts: a rules file beside the portfolio, one rule a line ("IBM above 200",
// "IBM below 150", "IBM move 5" for a percent change beyond 5 either way, "#" comments), and the
// check of the rules against the rows of each completed load. A rule fires when its condition
// becomes true, not again while it stays true, and again after it has been false.
namespace quote {

inline constexpr const char* kAlertsSuffix = "_alerts.txt";

enum class AlertKind { Above, Below, Move };

struct AlertRule {
    std::string symbol;  // upper case
    AlertKind kind = AlertKind::Above;
    double limit = 0;
    int line = 0;      // 1-based line of the rules text
    std::string text;  // the rule as written back, as in "IBM above 200"; also its identity
};

struct AlertLineError {
    int line = 0;
    std::string message;
};

struct AlertRules {
    std::vector<AlertRule> rules;
    std::vector<AlertLineError> errors;  // lines that could not be read; they are skipped
};

// Reads a rules text. Words are separated by blanks or tabs, the kind in any case; a "%" may
// follow a move's number. Nothing is fatal: every bad line gets one error and is skipped.
AlertRules ParseAlertRules(std::string_view text);

// The portfolio name less a final ".txt" (any other name whole), then "_alerts.txt".
std::string AlertsFileName(const std::string& portfolio);

// Reads a rules file; fails with the system's reason when there is none or it cannot be read.
platform::Result<AlertRules> ReadAlertsFile(const std::string& path);

// What a load says about one symbol: its price and percent change, when it gave them.
struct QuoteReading {
    std::string symbol;  // upper case
    std::optional<double> price;
    std::optional<double> percentChange;
};

// The readings of a load. Rows without figures (not found, "N/A") and rows older than the load's
// last session say nothing, so they neither fire nor re-arm a rule; at the weekend the quotes of
// the last trading day are that session's, and do.
std::vector<QuoteReading> ReadingsOf(const std::vector<Quote>& rows);

struct AlertFiring {
    AlertRule rule;
    double price = 0;
    std::optional<double> percentChange;
    std::string message;  // names the symbol, the rule and the price
};

// Whether the rule's condition holds for the reading; empty when the reading cannot say.
// "above" and "below" compare the price strictly (a price exactly at the line is neither), "move"
// compares the absolute percent change strictly beyond the limit.
std::optional<bool> RuleHolds(const AlertRule& rule, const QuoteReading& reading);

// Remembers, per rule, whether its condition held at the last load that could say, so that a rule
// fires once when it becomes true. One per tab: the two tabs load on their own.
class AlertState {
  public:
    // Checks the rules against one completed load; returns the rules that fired, in rule order.
    // A rule's symbol is looked up as the first row of that symbol in the load.
    std::vector<AlertFiring> Check(const std::vector<AlertRule>& rules,
                                   const std::vector<QuoteReading>& readings);

  private:
    std::map<std::string, bool> held_;  // rule text -> condition held at its last reading
};

}  // namespace quote
