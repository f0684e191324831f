#include "quotesite/sources/SimulatedRates.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/sources/Listing.h"

#include <algorithm>
#include <cstring>

namespace quotesite {

namespace {

// The reference of each currency: units one euro buys, in 10^-8, in code order.
struct Reference {
    const char* code;
    qint64 rate;
};
constexpr Reference kReferences[] = {
    {"AUD", 164400000},  {"BRL", 615000000},   {"CAD", 148700000},     {"CHF", 94120000},
    {"CNY", 785200000},  {"CZK", 2512000000},  {"DKK", 746030000},     {"GBP", 84638000},
    {"HKD", 845800000},  {"HUF", 39520000000}, {"IDR", 1748721000000}, {"ILS", 402000000},
    {"INR", 9215000000}, {"ISK", 15010000000}, {"JPY", 16235000000},   {"KRW", 151040000000},
    {"MXN", 2035000000}, {"MYR", 487000000},   {"NOK", 1163500000},    {"NZD", 181500000},
    {"PHP", 6210000000}, {"PLN", 429500000},   {"RON", 497700000},     {"SEK", 1121500000},
    {"SGD", 145600000},  {"THB", 3745000000},  {"TRY", 3780000000},    {"USD", 108560000},
    {"ZAR", 1949700000},
};
// A day's rate is its reference times (1 + wobble / kWobbleScale), the wobble within ±1 %.
constexpr qint64 kWobbleScale = 100000;
constexpr qint64 kWobbleSpan = 2001;
constexpr qint64 kWobbleMiddle = 1000;
// A rate keeps this many significant decimals, as the ECB rounds its figures.
constexpr qint64 kRateRounding = 10000;

bool WorkingDay(const QDate& date) {
    return date.dayOfWeek() <= Qt::Friday;
}

}  // namespace

RatesDay SimulatedRatesDay(const QDate& date) {
    RatesDay day{date, {}};
    const QByteArray dayText = date.toString(Qt::ISODate).toLatin1();
    for (const Reference& reference : kReferences) {
        const quint64 hash = SymbolHash(QByteArray(reference.code) + dayText);
        const qint64 wobble = static_cast<qint64>(hash % kWobbleSpan) - kWobbleMiddle;
        // Rounded to the fourth significant place of the reference's size, as published.
        qint64 step = 1;
        while (step * kRateRounding * 10 <= reference.rate) {
            step *= 10;
        }
        const qint64 rate = reference.rate + reference.rate / kWobbleScale * wobble;
        EuroRate entry;
        std::memcpy(entry.code.data(), reference.code, entry.code.size());
        entry.rate = std::max<qint64>(step, (rate + step / 2) / step * step);
        day.rates.push_back(entry);
    }
    return day;
}

void SimulatedRates::rates(const RatesAsk& ask, RatesDone done) {
    const QDate first = QDate::fromString(QLatin1String(kFirstRatesDate), Qt::ISODate);
    const QDate latest = ExpectedRatesDate(clock_.now());
    RatesDays days;
    days.emplace(latest, SimulatedRatesDay(latest));
    for (const QDate& asked : ask.dates) {
        QDate date = std::min(asked, latest);
        while (date >= first && !WorkingDay(date)) {
            date = date.addDays(-1);
        }
        if (date >= first && asked >= first) {
            days.emplace(date, SimulatedRatesDay(date));
        }
    }
    RatesReply reply;
    reply.days = DaysAnswering(days, ask);
    reply.source.kind = "simulated";
    reply.source.name = kSimulatedRatesName;
    reply.source.rates = latest.toString(Qt::ISODate).toLatin1();
    done(std::move(reply));
}

}  // namespace quotesite
