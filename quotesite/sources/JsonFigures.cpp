#include "quotesite/sources/JsonFigures.h"

#include "quotesite/sources/CsvText.h"

#include <cmath>

namespace quotesite {

namespace {

constexpr double kMaxChange = 1e9;  // dollars; beyond it a change is not a change
constexpr double kMaxCount = 1e15;

std::optional<double> NumberText(const QJsonValue& value) {
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.isString()) {
        QByteArray text = value.toString().toLatin1().trimmed();
        if (text.endsWith('%')) {
            text.chop(1);
        }
        // "-$1.20" and "$-1.20" both happen.
        text.replace("$", "");
        return ParseDecimal(text);
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> DecimalOf(const QJsonValue& value) {
    return NumberText(value);
}

std::optional<qint64> PriceCents(const QJsonValue& value) {
    const std::optional<double> number = NumberText(value);
    return number ? CentsOf(*number) : std::nullopt;
}

std::optional<qint64> ChangeCents(const QJsonValue& value) {
    if (value.isString() &&
        value.toString().trimmed().compare(QLatin1String("UNCH"), Qt::CaseInsensitive) == 0) {
        return 0;
    }
    const std::optional<double> number = NumberText(value);
    if (!number || std::fabs(*number) > kMaxChange) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::llround(*number * 100.0));
}

std::optional<qint64> CountOf(const QJsonValue& value) {
    const std::optional<double> number = NumberText(value);
    if (!number || *number < 0 || *number > kMaxCount) {
        return std::nullopt;
    }
    return static_cast<qint64>(*number);
}

std::optional<qint64> QuotedCents(const QJsonValue& value) {
    const std::optional<qint64> cents = PriceCents(value);
    return cents && *cents > 0 ? cents : std::nullopt;
}

}  // namespace quotesite
