#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <limits>
#include <optional>

namespace quotesite {

// The market's time zone.
const QTimeZone& NewYorkZone();

// Parses an ISO 8601 date and time; without an offset or "Z" it is New York time.
std::optional<QDateTime> ParseClockText(const QString& text);

// The site's notion of now: a fixed instant for reproducible pages, or the real clock.
struct SiteClock {
    std::optional<QDateTime> fixed;

    QDateTime now() const { return fixed ? *fixed : QDateTime::currentDateTimeUtc(); }
    // Milliseconds until the minute of now() ends (a page names its minute); a fixed clock's
    // minute never does.
    qint64 msLeftInMinute() const {
        constexpr qint64 kMinuteMs = 60 * 1000;
        return fixed ? std::numeric_limits<qint64>::max() / 4
                     : kMinuteMs - QDateTime::currentMSecsSinceEpoch() % kMinuteMs;
    }
};

}  // namespace quotesite
