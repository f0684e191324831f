#pragma once

#include "quotesite/sources/Listing.h"

#include <QDate>
#include <QDateTime>

#include <vector>

namespace quotesite {

// Where an instant lies in the trading calendar (weekdays, New York time, no holidays).
struct SessionPoint {
    qint64 sessionDay = 0;      // trading-day index of the latest session that has opened
    int regularMinutes = 0;     // minutes of that session elapsed, 0 to 390 (390: closed)
    int afterHoursMinutes = 0;  // minutes of its after-hours trading elapsed, 0 to 240
};

SessionPoint LocateSession(const QDateTime& instant);

// Trading-day index: weekdays counted from Monday 1970-01-05; a weekend day maps to its Friday.
qint64 TradingDayIndex(const QDate& date);
QDate TradingDayDate(qint64 dayIndex);

// One symbol's quote at a point of the calendar. Prices are in cents.
struct Quote {
    bool traded = false;  // false: no trade in this session (or no longer quoted)
    bool delisted = false;
    int tradeMinute = 0;  // New York minutes since midnight of the last trade
    qint64 previousCloseCents = 0;
    qint64 lastCents = 0;
    qint64 volume = 0;
    qint64 afterHoursChangeCents = 0;  // after-hours price less the session's close
    qint64 bidCents = 0;
    qint64 askCents = 0;

    qint64 changeCents() const { return lastCents - previousCloseCents; }
};

// A deterministic function of seed, symbol and calendar point.
Quote QuoteAt(const ListedSymbol& listed, quint32 seed, const SessionPoint& point);

struct DailyBar {
    QDate date;
    qint64 closeCents = 0;
    qint64 volume = 0;
};

// One year of daily closes and volumes ending with the session of the point (its close so far).
std::vector<DailyBar> YearOfDailyBars(const ListedSymbol& listed, quint32 seed,
                                      const SessionPoint& point);

}  // namespace quotesite
