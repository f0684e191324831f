/*
 * Reads the text of a clock setting and turns it into a UTC instant, or into nullopt when it is
 * not a valid time.
 */
#include "quotesite/SiteClock.h"

namespace quotesite {

const QTimeZone& NewYorkZone() {
    static const QTimeZone zone("America/New_York");
    return zone;
}

std::optional<QDateTime> ParseClockText(const QString& text) {
    QString normalized = text.trimmed();
    // Accept a blank between date and time as well as the "T".
    if (normalized.size() > 10 && normalized.at(10) == QLatin1Char(' ')) {
        normalized[10] = QLatin1Char('T');
    }
    const QDateTime parsed = QDateTime::fromString(normalized, Qt::ISODate);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    // LocalTime means the text had no offset, so its date and time are taken as New York's:
    // "2024-01-15T09:30" becomes 14:30 UTC.
    if (parsed.timeSpec() == Qt::LocalTime) {
        const QDateTime inNewYork(parsed.date(), parsed.time(), NewYorkZone());
        if (!inNewYork.isValid()) {
            return std::nullopt;
        }
        return inNewYork.toUTC();
    }
    return parsed.toUTC();
}

}  // namespace quotesite
