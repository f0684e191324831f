#pragma once

#include "quotesite/history/DayPoints.h"

#include <QByteArray>
#include <QDate>

#include <optional>
#include <vector>

namespace quotesite {

// A source that can tell any minute of its day, so the path it keeps has no holes: the simulated
// market. The store asks it for the minutes it has not seen before a point it keeps.
class DayFill {
  public:
    struct Minute {
        int minuteOfDay = 0;  // New York minutes since midnight
        qint64 priceCents = 0;
        qint64 volume = 0;
    };

    virtual ~DayFill() = default;

    // On the site's thread: the symbol's point now, if it trades (read with the day, so that a
    // path asked for before any page still reaches the present).
    virtual std::optional<SymbolPoint> latest(const QByteArray& symbol) const = 0;
    // On the store's thread: the symbol's trading minutes of the New York date from one minute of
    // the day to another (both included), oldest first; none outside its session.
    virtual std::vector<Minute> between(const QByteArray& symbol, const QDate& date,
                                        int fromMinuteOfDay, int toMinuteOfDay) const = 0;
};

}  // namespace quotesite
