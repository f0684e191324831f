#include "quotesite/sources/Market.h"

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quotesite {

namespace {

constexpr qint64 kEpochMondayJulianDay = 2440592;  // 1970-01-05
constexpr int kWeekdaysPerWeek = 5;
constexpr int kDaysPerWeek = 7;

// Salts that keep the random streams of one symbol apart.
constexpr quint64 kSaltDaily = 1;
constexpr quint64 kSaltIntraday = 2;
constexpr quint64 kSaltAfterHours = 3;
constexpr quint64 kSaltVolume = 4;
constexpr quint64 kSaltSpread = 5;

quint64 Mix(quint64 x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A random stream of one symbol under one seed.
quint64 StreamKey(const ListedSymbol& listed, quint32 seed, quint64 salt) {
    return Mix(listed.symbolHash ^ Mix((static_cast<quint64>(seed) << 8) ^ salt));
}

double Unit(quint64 key, qint64 n) {
    return static_cast<double>(Mix(key ^ Mix(static_cast<quint64>(n))) >> 11) * 0x1.0p-53;
}

double Signed(quint64 key, qint64 n) {
    return 2.0 * Unit(key, n) - 1.0;
}

qint64 FloorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Sum of octaves of linearly interpolated lattice noise; octave k has a lattice step of 2^k and
// weight 2^(k/2), so that changes over n steps grow about like sqrt(n), as in a random walk.
double OctaveNoise(quint64 key, qint64 position, int octaves) {
    double sum = 0;
    for (int k = 0; k < octaves; ++k) {
        const qint64 step = qint64{1} << k;
        const qint64 cell = FloorDiv(position, step);
        const double frac = static_cast<double>(position - cell * step) / static_cast<double>(step);
        const quint64 octaveKey = Mix(key ^ static_cast<quint64>(k + 1));
        const double a = Signed(octaveKey, cell);
        const double b = Signed(octaveKey, cell + 1);
        sum += std::sqrt(static_cast<double>(step)) * (a + (b - a) * frac);
    }
    return sum;
}

double DailyLevel(const ListedSymbol& listed, quint32 seed, qint64 day) {
    return OctaveNoise(StreamKey(listed, seed, kSaltDaily), day, kDailyNoiseOctaves);
}

qint64 Cents(double price) {
    return std::max<qint64>(1, std::llround(price * 100.0));
}

double PriceAtLevel(const ListedSymbol& listed, double level) {
    return listed.referencePrice * std::exp(listed.dailyVolatility * level);
}

qint64 CloseCents(const ListedSymbol& listed, quint32 seed, qint64 day) {
    return Cents(PriceAtLevel(listed, DailyLevel(listed, seed, day)));
}

qint64 DayVolume(const ListedSymbol& listed, quint32 seed, qint64 day) {
    const double factor = 0.6 + 0.8 * Unit(StreamKey(listed, seed, kSaltVolume), day);
    return std::llround(static_cast<double>(listed.typicalVolume) * factor);
}

// Share of a day's volume traded by fraction s of the session: busier near open and close.
double VolumeShare(double s) {
    const double u = 2.0 * s - 1.0;
    return (s + 0.25 * (u * u * u + 1.0)) / 1.5;
}

double IntradayLevel(const ListedSymbol& listed, quint32 seed, qint64 day, int minute) {
    const double before = DailyLevel(listed, seed, day - 1);
    const double after = DailyLevel(listed, seed, day);
    const double s = static_cast<double>(minute) / kSessionMinutes;
    const quint64 key = Mix(StreamKey(listed, seed, kSaltIntraday) ^ static_cast<quint64>(day));
    const double wiggle = 0.22 * OctaveNoise(key, minute, kIntradayNoiseOctaves);
    return before + s * (after - before) + kIntradaySwing * std::sin(std::numbers::pi * s) * wiggle;
}

double AfterHoursLevel(const ListedSymbol& listed, quint32 seed, qint64 day, int minute) {
    const quint64 key = Mix(StreamKey(listed, seed, kSaltAfterHours) ^ static_cast<quint64>(day));
    const double drift = OctaveNoise(key, minute, kIntradayNoiseOctaves) -
                         OctaveNoise(key, 0, kIntradayNoiseOctaves);
    return kAfterHoursSwing * 0.22 * drift;
}

}  // namespace

qint64 TradingDayIndex(const QDate& date) {
    const qint64 days = date.toJulianDay() - kEpochMondayJulianDay;
    const qint64 weeks = FloorDiv(days, kDaysPerWeek);
    const qint64 weekday = days - weeks * kDaysPerWeek;  // 0 = Monday
    return weeks * kWeekdaysPerWeek + std::min<qint64>(weekday, kWeekdaysPerWeek - 1);
}

QDate TradingDayDate(qint64 dayIndex) {
    const qint64 weeks = FloorDiv(dayIndex, kWeekdaysPerWeek);
    const qint64 weekday = dayIndex - weeks * kWeekdaysPerWeek;
    return QDate::fromJulianDay(kEpochMondayJulianDay + weeks * kDaysPerWeek + weekday);
}

SessionPoint LocateSession(const QDateTime& instant) {
    const QDateTime local = instant.toTimeZone(NewYorkZone());
    const QDate date = local.date();
    const int minute = local.time().msecsSinceStartOfDay() / 60000;
    const bool weekday = date.dayOfWeek() <= kWeekdaysPerWeek;
    SessionPoint point;
    point.sessionDay = TradingDayIndex(date);
    if (weekday && minute >= kOpenMinute) {
        point.regularMinutes = std::min(minute - kOpenMinute, kSessionMinutes);
        point.afterHoursMinutes = std::clamp(minute - kCloseMinute, 0, kAfterHoursMinutes);
        return point;
    }
    // Before the open, or over a weekend: the last session, finished.
    if (weekday) {
        point.sessionDay -= 1;
    }
    point.regularMinutes = kSessionMinutes;
    point.afterHoursMinutes = kAfterHoursMinutes;
    return point;
}

Quote QuoteAt(const ListedSymbol& listed, quint32 seed, const SessionPoint& point) {
    Quote quote;
    const qint64 day = point.sessionDay;
    quote.previousCloseCents = CloseCents(listed, seed, day - 1);
    quote.delisted = listed.status == ListingStatus::Delisted;
    quote.traded = listed.status == ListingStatus::Active;
    qint64 latestCents = quote.previousCloseCents;
    if (quote.traded) {
        quote.tradeMinute = kOpenMinute + point.regularMinutes;
        quote.lastCents = point.regularMinutes >= kSessionMinutes
                              ? CloseCents(listed, seed, day)
                              : Cents(PriceAtLevel(listed, IntradayLevel(listed, seed, day,
                                                                         point.regularMinutes)));
        const double share =
            VolumeShare(std::min(1.0, (point.regularMinutes + 1.0) / kSessionMinutes));
        quote.volume = std::llround(static_cast<double>(DayVolume(listed, seed, day)) * share);
        if (point.afterHoursMinutes > 0) {
            const double afterLevel = AfterHoursLevel(listed, seed, day, point.afterHoursMinutes);
            const qint64 afterCents = Cents(static_cast<double>(quote.lastCents) / 100.0 *
                                            std::exp(listed.dailyVolatility * afterLevel));
            quote.afterHoursChangeCents = afterCents - quote.lastCents;
        }
        latestCents = quote.lastCents + quote.afterHoursChangeCents;
    } else {
        quote.lastCents = quote.previousCloseCents;
    }
    const quint64 spreadKey = StreamKey(listed, seed, kSaltSpread);
    const qint64 tick =
        std::max<qint64>(1, std::llround(static_cast<double>(latestCents) * kSpreadFraction));
    const qint64 below = 1 + static_cast<qint64>(Unit(spreadKey, 2 * day) * 3.0);
    const qint64 above = 1 + static_cast<qint64>(Unit(spreadKey, 2 * day + 1) * 3.0);
    quote.bidCents = std::max<qint64>(1, latestCents - below * tick);
    quote.askCents = std::max(quote.bidCents + 1, latestCents + above * tick);
    return quote;
}

std::vector<DailyBar> YearOfDailyBars(const ListedSymbol& listed, quint32 seed,
                                      const SessionPoint& point) {
    std::vector<DailyBar> bars;
    bars.reserve(kChartTradingDays);
    const Quote today = QuoteAt(listed, seed, point);
    for (qint64 day = point.sessionDay - kChartTradingDays + 1; day <= point.sessionDay; ++day) {
        DailyBar bar;
        bar.date = TradingDayDate(day);
        if (day == point.sessionDay) {
            bar.closeCents = today.lastCents;
            bar.volume = today.volume;
        } else {
            bar.closeCents = CloseCents(listed, seed, day);
            bar.volume =
                listed.status != ListingStatus::Delisted ? DayVolume(listed, seed, day) : 0;
        }
        bars.push_back(bar);
    }
    return bars;
}

}  // namespace quotesite
