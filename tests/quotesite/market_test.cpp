#include "quotesite/sources/Market.h"
#include "quotesite/Figures.h"
#include "quotesite/SiteClock.h"
#include "quotesite/sources/Listing.h"

#include <gtest/gtest.h>

namespace {

using quotesite::ListedSymbol;
using quotesite::Quote;
using quotesite::QuoteAt;

ListedSymbol Stock(const char* symbol,
                   quotesite::ListingStatus status = quotesite::ListingStatus::Active) {
    ListedSymbol listed;
    listed.symbol = symbol;
    listed.name = "Test Company";
    listed.referencePrice = 100;
    listed.dailyVolatility = 0.02;
    listed.typicalVolume = 5000000;
    listed.status = status;
    listed.symbolHash = quotesite::SymbolHash(listed.symbol);
    return listed;
}

// New York time on a given day: 2026-12-14 is a Monday.
QDateTime NewYork(int day, int hour, int minute) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), quotesite::NewYorkZone());
}

Quote At(const ListedSymbol& listed, const QDateTime& when, quint32 seed = 1) {
    return QuoteAt(listed, seed, quotesite::LocateSession(when));
}

TEST(SiteClock, ParsesOffsetsUtcAndNewYorkLocalTime) {
    const QDateTime expected(QDate(2026, 12, 15), QTime(19, 30), Qt::UTC);
    for (const char* text : {"2026-12-15T14:30:00-05:00", "2026-12-15T19:30:00Z",
                             "2026-12-15T14:30:00", "2026-12-15 14:30", "2026-12-15T20:30+01:00"}) {
        const auto parsed = quotesite::ParseClockText(QString::fromLatin1(text));
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
    // Summer time in New York is four hours behind UTC.
    EXPECT_EQ(*quotesite::ParseClockText(QStringLiteral("2026-07-01T10:00:00")),
              QDateTime(QDate(2026, 7, 1), QTime(14, 0), Qt::UTC));
    for (const char* text : {"", "yesterday", "2026-13-01T10:00:00", "2026-12-15T25:00:00"}) {
        EXPECT_FALSE(quotesite::ParseClockText(QString::fromLatin1(text)).has_value()) << text;
    }
}

TEST(Market, LocatesSessionsOnTheNewYorkCalendar) {
    const qint64 monday = quotesite::TradingDayIndex(QDate(2026, 12, 14));
    struct Case {
        QDateTime when;
        qint64 day;
        int regular;
        int afterHours;
    } cases[] = {
        {NewYork(14, 9, 29), monday - 1, 390, 240},  // before the open: Friday's session
        {NewYork(14, 9, 30), monday, 0, 0},
        {NewYork(14, 12, 0), monday, 150, 0},
        {NewYork(14, 16, 0), monday, 390, 0},
        {NewYork(14, 17, 0), monday, 390, 60},
        {NewYork(14, 23, 0), monday, 390, 240},
        {NewYork(19, 12, 0), monday + 4, 390, 240},  // Saturday: Friday, finished
        {NewYork(20, 12, 0), monday + 4, 390, 240},  // Sunday
        {QDateTime(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC), monday, 390, 240},  // Mon 22:00
    };
    for (const Case& c : cases) {
        const quotesite::SessionPoint point = quotesite::LocateSession(c.when);
        EXPECT_EQ(point.sessionDay, c.day) << c.when.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(point.regularMinutes, c.regular) << c.when.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(point.afterHoursMinutes, c.afterHours)
            << c.when.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(quotesite::TradingDayDate(monday), QDate(2026, 12, 14));
    EXPECT_EQ(quotesite::TradingDayDate(monday + 5), QDate(2026, 12, 21));
}

TEST(Market, PricesAreDeterministicPerSeedAndSymbol) {
    const ListedSymbol ibm = Stock("IBM");
    const QDateTime when = NewYork(15, 14, 30);
    const Quote a = At(ibm, when);
    const Quote b = At(ibm, when);
    EXPECT_EQ(a.lastCents, b.lastCents);
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_EQ(a.bidCents, b.bidCents);
    // Another seed or another symbol gives another market.
    int differentSeed = 0;
    int differentSymbol = 0;
    for (quint32 seed = 2; seed < 12; ++seed) {
        differentSeed += At(ibm, when, seed).lastCents != a.lastCents;
    }
    for (const char* other : {"MSFT", "KO", "XOM", "GE", "F", "T", "JPM", "PG", "WMT", "DIS"}) {
        differentSymbol += At(Stock(other), when).lastCents != a.lastCents;
    }
    EXPECT_GE(differentSeed, 8);
    EXPECT_GE(differentSymbol, 8);
}

TEST(Market, MovesDuringTheSessionAndRestsOverTheWeekend) {
    const ListedSymbol stock = Stock("KO");
    // Friday 2026-12-18: the price moves between the open and the close.
    int moves = 0;
    qint64 previousVolume = -1;
    Quote previous = At(stock, NewYork(18, 9, 30));
    for (int minute = 9 * 60 + 31; minute <= 16 * 60; minute += 7) {
        const Quote quote = At(stock, NewYork(18, minute / 60, minute % 60));
        EXPECT_TRUE(quote.traded);
        EXPECT_EQ(quote.tradeMinute, std::min(minute, 16 * 60));
        EXPECT_EQ(quote.previousCloseCents, previous.previousCloseCents);
        EXPECT_GE(quote.volume, previousVolume) << minute;
        EXPECT_LT(quote.bidCents, quote.askCents);
        EXPECT_LE(quote.bidCents, quote.lastCents);
        EXPECT_GE(quote.askCents, quote.lastCents);
        EXPECT_EQ(quote.afterHoursChangeCents, 0);
        moves += quote.lastCents != previous.lastCents;
        previousVolume = quote.volume;
        previous = quote;
    }
    EXPECT_GE(moves, 30);
    // After the close only the after-hours change moves; the close stays.
    const Quote close = At(stock, NewYork(18, 16, 0));
    int afterHoursMoves = 0;
    for (int minute = 16 * 60 + 10; minute <= 20 * 60; minute += 10) {
        const Quote quote = At(stock, NewYork(18, minute / 60, minute % 60));
        EXPECT_EQ(quote.lastCents, close.lastCents);
        EXPECT_EQ(quote.volume, close.volume);
        afterHoursMoves += quote.afterHoursChangeCents != 0;
    }
    EXPECT_GE(afterHoursMoves, 10);
    // Saturday, Sunday and Monday before the open all show Friday's finished session.
    const Quote friday = At(stock, NewYork(18, 20, 0));
    for (const QDateTime& when : {NewYork(19, 10, 0), NewYork(20, 23, 59), NewYork(21, 9, 0)}) {
        const Quote quote = At(stock, when);
        EXPECT_EQ(quote.lastCents, friday.lastCents);
        EXPECT_EQ(quote.volume, friday.volume);
        EXPECT_EQ(quote.afterHoursChangeCents, friday.afterHoursChangeCents);
    }
    // Monday's session starts from Friday's close.
    EXPECT_EQ(At(stock, NewYork(21, 10, 0)).previousCloseCents, close.lastCents);
}

TEST(Market, QuotesWithoutTradesStayAtThePreviousClose) {
    for (auto status : {quotesite::ListingStatus::NoTrade, quotesite::ListingStatus::Delisted}) {
        const Quote quote = At(Stock("CKX", status), NewYork(15, 14, 30));
        EXPECT_FALSE(quote.traded);
        EXPECT_EQ(quote.delisted, status == quotesite::ListingStatus::Delisted);
        EXPECT_EQ(quote.lastCents, quote.previousCloseCents);
        EXPECT_EQ(quote.volume, 0);
        EXPECT_LT(quote.bidCents, quote.askCents);
    }
}

TEST(Market, YearOfBarsEndsAtTheCurrentQuote) {
    const ListedSymbol stock = Stock("IBM");
    const auto point = quotesite::LocateSession(NewYork(15, 14, 30));
    const auto bars = quotesite::YearOfDailyBars(stock, 1, point);
    ASSERT_EQ(bars.size(), 261u);
    EXPECT_EQ(bars.back().date, QDate(2026, 12, 15));
    EXPECT_EQ(bars.back().closeCents, QuoteAt(stock, 1, point).lastCents);
    EXPECT_LE(bars.front().date, QDate(2025, 12, 16));
    for (const auto& bar : bars) {
        EXPECT_GE(bar.date.dayOfWeek(), 1);
        EXPECT_LE(bar.date.dayOfWeek(), 5);
        EXPECT_GT(bar.closeCents, 0);
    }
}

TEST(Figures, FormatsPricesPercentsVolumesAndTimes) {
    struct Case {
        QByteArray (*make)();
        const char* expected;
    } cases[] = {
        {[] {
             QByteArray o;
             quotesite::AppendCents(o, 18234);
             return o;
         },
         "182.34"},
        {[] {
             QByteArray o;
             quotesite::AppendCents(o, -5);
             return o;
         },
         "0.05"},
        {[] {
             QByteArray o;
             quotesite::AppendSignedPercent(o, 69);
             return o;
         },
         "+0.69%"},
        {[] {
             QByteArray o;
             quotesite::AppendSignedPercent(o, -50);
             return o;
         },
         "-0.50%"},
        {[] {
             QByteArray o;
             quotesite::AppendSignedPercent(o, 0);
             return o;
         },
         "+0.00%"},
        {[] {
             QByteArray o;
             quotesite::AppendSignedPercent(o, 1234);
             return o;
         },
         "+12.34%"},
        {[] {
             QByteArray o;
             quotesite::AppendGrouped(o, 3456789);
             return o;
         },
         "3,456,789"},
        {[] {
             QByteArray o;
             quotesite::AppendGrouped(o, 999);
             return o;
         },
         "999"},
        {[] {
             QByteArray o;
             quotesite::AppendGrouped(o, 1000);
             return o;
         },
         "1,000"},
        {[] {
             QByteArray o;
             quotesite::AppendGrouped(o, 0);
             return o;
         },
         "0"},
        {[] {
             QByteArray o;
             quotesite::AppendClockTime(o, 16 * 60 + 1);
             return o;
         },
         "4:01pm"},
        {[] {
             QByteArray o;
             quotesite::AppendClockTime(o, 9 * 60 + 30);
             return o;
         },
         "9:30am"},
        {[] {
             QByteArray o;
             quotesite::AppendClockTime(o, 12 * 60);
             return o;
         },
         "12:00pm"},
        {[] {
             QByteArray o;
             quotesite::AppendClockTime(o, 5);
             return o;
         },
         "12:05am"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.make(), QByteArray(c.expected));
    }
    // Rounded half away from zero.
    EXPECT_EQ(quotesite::PercentHundredths(125, 18109), 69);
    EXPECT_EQ(quotesite::PercentHundredths(-1, 200), -50);
    EXPECT_EQ(quotesite::PercentHundredths(1, 20000), 1);
    EXPECT_EQ(quotesite::PercentHundredths(-1, 20001), 0);
    EXPECT_EQ(quotesite::PercentHundredths(5, 0), 0);
}

}  // namespace
