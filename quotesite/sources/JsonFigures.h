#pragma once

#include <QJsonValue>

#include <optional>

// Figures of the JSON quote answers, whether the source writes them as numbers or as text
// ("$1,234.50", "+1.02", "N/A", "").
namespace quotesite {

// The number a value holds, as a JSON number or as text ("$1,234.50", "+1.02", "0.5%");
// nothing when absent, "N/A", empty or not a finite number.
std::optional<double> DecimalOf(const QJsonValue& value);
// A price in cents; nothing when absent, not a number, negative or out of range.
std::optional<qint64> PriceCents(const QJsonValue& value);
// A signed change in cents ("UNCH" is none); nothing when absent or not a number.
std::optional<qint64> ChangeCents(const QJsonValue& value);
// A whole count such as a volume; nothing when absent or not a number.
std::optional<qint64> CountOf(const QJsonValue& value);
// A price that is there and above zero: a bid or ask of 0 means none.
std::optional<qint64> QuotedCents(const QJsonValue& value);

}  // namespace quotesite
