#pragma once

#include "quotesite/sources/QuoteFigures.h"
#include "quotesite/sources/QuoteSource.h"

#include <QByteArray>
#include <QDate>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// Exchange rates as the site serves them on /q/fx: the European Central Bank's reference rates,
// one set a publication day, each the units of a currency one euro buys. Kept as exact integers
// (10^-8) and written back as decimals: no binary floating point touches a rate.
namespace quotesite {

struct EuroRate {
    std::array<char, 3> code{};  // ISO 4217, upper case
    qint64 rate = 0;             // units one euro buys, in 10^-kRateDigits

    QByteArray codeText() const { return {code.data(), static_cast<qsizetype>(code.size())}; }
    bool operator==(const EuroRate&) const = default;
};

// The rates of one publication day, by code.
struct RatesDay {
    QDate date;
    std::vector<EuroRate> rates;  // sorted by code

    bool operator==(const RatesDay&) const = default;
};

// The days known, by date.
using RatesDays = std::map<QDate, RatesDay>;

// What a request asks for: the latest rates always, and those standing for some dates.
struct RatesAsk {
    std::vector<QByteArray> currencies;  // ISO codes, upper case; empty: every one published
    std::vector<QDate> dates;            // dates of purchase whose rates are wanted too
};

// The answer: the latest day first, then each day that stands for a date asked (newest first,
// each once), with the currencies asked only; and the statement of where they come from, whose
// `rates` names the latest day's date.
struct RatesReply {
    std::vector<RatesDay> days;
    PageSource source;
};

using RatesDone = std::function<void(RatesReply)>;

// Where the site's exchange rates come from: the ECB, or the simulated market's own. Every call
// runs on the site's thread; done is called exactly once, at once or later from the event loop,
// and never after the source is destroyed.
class RatesSource {
  public:
    virtual ~RatesSource() = default;
    // "ECB (upstream https://www.ecb.europa.eu)", "simulated": for the start line.
    virtual QByteArray describe() const = 0;
    virtual void rates(const RatesAsk& ask, RatesDone done) = 0;
    // What it did upstream, for /metrics; none when it asks no upstream.
    virtual std::vector<SourceCounters> counters() const { return {}; }
};

// A rate's text: a decimal with at most kRateDigits decimals, more than zero. Empty otherwise.
std::optional<qint64> ReadRateText(QByteArrayView text);
// A rate with the decimals it needs, at least two: "1.0856", "162.35", "0.84638".
QByteArray RateText(qint64 rate);

// The day whose rates stand for a date: the last on or before it, no more than kMaxRatesGapDays
// before it; null when there is none.
const RatesDay* DayFor(const RatesDays& days, const QDate& date);

// The day with only the currencies asked (all when none are asked).
RatesDay OnlyAsked(const RatesDay& day, const std::vector<QByteArray>& currencies);

// The reply's days from the days known: the latest, then the days standing for the dates asked.
std::vector<RatesDay> DaysAnswering(const RatesDays& days, const RatesAsk& ask);

// The latest publication day that may be out at an instant: today in Frankfurt once 16:00 has
// passed, else the working day before (weekends skipped; holidays are not known here).
QDate ExpectedRatesDate(const QDateTime& now);

}  // namespace quotesite
