#include "quotesite/sources/RatesFigures.h"

#include "quotesite/SiteConstants.h"

#include <QTimeZone>

#include <algorithm>
#include <set>

namespace quotesite {

namespace {

constexpr int kShownRateDigits = 2;
constexpr int kDecimalBase = 10;
// Beyond it a rate is no rate: the largest the ECB has published is below 10^6 (IDR, VND).
constexpr qint64 kMaxRateUnits = 1000000000LL * 100000000LL;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<qint64> ReadRateText(QByteArrayView text) {
    qint64 units = 0;
    int decimals = -1;  // -1: before the point
    bool digits = false;
    for (const char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!IsDigit(c) || decimals == kRateDigits || units > kMaxRateUnits / kDecimalBase) {
            return std::nullopt;
        }
        units = units * kDecimalBase + (c - '0');
        digits = true;
        if (decimals >= 0) {
            ++decimals;
        }
    }
    if (!digits || decimals == 0) {
        return std::nullopt;
    }
    for (int d = std::max(decimals, 0); d < kRateDigits; ++d) {
        units *= kDecimalBase;
    }
    if (units <= 0 || units > kMaxRateUnits) {
        return std::nullopt;
    }
    return units;
}

QByteArray RateText(qint64 rate) {
    qint64 scale = 1;
    for (int d = 0; d < kRateDigits; ++d) {
        scale *= kDecimalBase;
    }
    int digits = kRateDigits;
    qint64 rest = rate;
    while (digits > kShownRateDigits && rest % kDecimalBase == 0) {
        rest /= kDecimalBase;
        --digits;
    }
    qint64 fractionScale = 1;
    for (int d = 0; d < digits; ++d) {
        fractionScale *= kDecimalBase;
    }
    return QByteArray::number(rate / scale) + '.' +
           QByteArray::number(rest % fractionScale).rightJustified(digits, '0');
}

const RatesDay* DayFor(const RatesDays& days, const QDate& date) {
    if (!date.isValid()) {
        return nullptr;
    }
    auto after = days.upper_bound(date);
    if (after == days.begin()) {
        return nullptr;
    }
    const RatesDay& day = std::prev(after)->second;
    return day.date.daysTo(date) > kMaxRatesGapDays ? nullptr : &day;
}

RatesDay OnlyAsked(const RatesDay& day, const std::vector<QByteArray>& currencies) {
    if (currencies.empty()) {
        return day;
    }
    RatesDay only{day.date, {}};
    for (const EuroRate& rate : day.rates) {
        if (std::find(currencies.begin(), currencies.end(), rate.codeText()) != currencies.end()) {
            only.rates.push_back(rate);
        }
    }
    return only;
}

std::vector<RatesDay> DaysAnswering(const RatesDays& days, const RatesAsk& ask) {
    std::vector<RatesDay> answer;
    if (days.empty()) {
        return answer;
    }
    const RatesDay& latest = days.rbegin()->second;
    answer.push_back(OnlyAsked(latest, ask.currencies));
    std::set<QDate, std::greater<>> standing;
    for (const QDate& date : ask.dates) {
        if (const RatesDay* day = DayFor(days, date); day != nullptr && day->date != latest.date) {
            standing.insert(day->date);
        }
    }
    for (const QDate& date : standing) {
        answer.push_back(OnlyAsked(days.at(date), ask.currencies));
    }
    return answer;
}

QDate ExpectedRatesDate(const QDateTime& now) {
    static const QTimeZone zone(kRatesZone);
    const QDateTime local = now.toTimeZone(zone);
    QDate date = local.date();
    if (local.time().msecsSinceStartOfDay() / 60000 < kRatesPublishedMinute) {
        date = date.addDays(-1);
    }
    while (date.dayOfWeek() > Qt::Friday) {
        date = date.addDays(-1);
    }
    return date;
}

}  // namespace quotesite
