#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <cstring>
#include <optional>
#include <vector>

// What a quote source hands the page writers: plain figures per symbol, whatever their origin.
namespace quotesite {

// The two quote pages: delayed quotes, and real-time quotes with bid, ask and after hours.
enum class QuotePageKind { Delayed, RealTime };

// What a source says of itself on a page.
struct PageSource {
    const char* kind = "simulated";  // "simulated", "live" or "file"
    QByteArray name;                 // "Simulated market", "Stooq", "prices.csv"
    QByteArray trouble;              // empty, or one line: why the source is in trouble
    int cached = 0;                  // quotes of the page served from an older answer
    // A price file's lines that could not be read, and the first few reasons ("line 4: ...").
    qint64 skippedLines = 0;
    QByteArray skippedWhy = {};
    // The trouble is only that the request budget was spent ("request budget spent, next at
    // ..."): the source did not fail, so a chain does not rest it.
    bool budgetOnly = false;
    // The date of the exchange rates an answer of /q/fx gives ("2026-12-15"); empty elsewhere.
    QByteArray rates = {};

    bool operator==(const PageSource& other) const {
        return std::strcmp(kind, other.kind) == 0 && name == other.name &&
               trouble == other.trouble && cached == other.cached &&
               skippedLines == other.skippedLines && skippedWhy == other.skippedWhy &&
               budgetOnly == other.budgetOnly && rates == other.rates;
    }
};

// The most of a trouble text that a page or /readyz shows: room for every source of a chain and
// what each asks of the user, and, percent-encoded, still within the page's statement.
inline constexpr int kMaxTroubleChars = 500;

enum class QuoteState {
    Trades,        // traded: last price, change and time are shown
    NoTradeToday,  // listed, no trade in the session shown: the previous close, no time
    NotKnown,      // the source does not know the symbol: it is left out of the page
    Delisted,      // listed, but no longer quoted
    Unavailable,   // the source failed and holds no earlier quote: listed, figures "N/A"
};

struct QuoteFigures {
    QByteArray symbol;  // upper case, as requested
    QByteArray name;
    QuoteState state = QuoteState::NotKnown;
    qint64 lastCents = 0;
    // Empty when the source does not give it: the pages then show "N/A", never a made-up figure.
    std::optional<qint64> previousCloseCents;
    std::optional<qint64> volume;
    QDateTime tradeTime;    // invalid: the source gave no time
    bool timeKnown = true;  // false: tradeTime gives the day only
    // A quote without a trade shows an empty time cell, or "ET" alone when this is set.
    bool noTradeShowsZone = false;
    std::optional<qint64> bidCents;
    std::optional<qint64> askCents;
    std::optional<qint64> afterHoursChangeCents;  // after-hours price less the last price
    // The currency of the prices as the source names it ("USD", "GBp"); empty: not given.
    QByteArray currency;
    QByteArray source;  // page name of the source the figures came from, when a chain chose it

    bool operator==(const QuoteFigures& other) const = default;

    // Empty without a previous close.
    std::optional<qint64> changeCents() const {
        return previousCloseCents ? std::optional<qint64>(lastCents - *previousCloseCents)
                                  : std::nullopt;
    }
};

// The figures of one page, in request order, and the instant and session they stand for.
struct QuoteBatch {
    std::vector<QuoteFigures> quotes;
    QDateTime asOf;
    QDate sessionDate;  // New York date of the source's latest session; earlier trades show M/D
    PageSource source;  // stated at the top of the page
    // Until when (SteadyNowMs) the source would give this page again as it is, unless a change
    // is noted meanwhile (SourceChangeCount): every quote from its cache, none due to be asked
    // again before then. 0: not steady, ask the source every time.
    qint64 steadyUntilMs = 0;
};

struct ChartBar {
    QDate date;
    qint64 closeCents = 0;
    qint64 volume = 0;

    bool operator==(const ChartBar&) const = default;
};

// One year of daily closes for the chart page.
struct ChartSeries {
    bool known = false;  // false: the source does not know the symbol
    QByteArray symbol;
    QByteArray name;
    std::vector<ChartBar> bars;  // oldest first, at least one when known
    // The previous close of the symbol's quote, which the chart marks; empty when the source
    // gives none. The history may end a session before the quote, so it is not read from there.
    std::optional<qint64> previousCloseCents;
    PageSource source;  // stated at the top of the page

    bool operator==(const ChartSeries&) const = default;
};

}  // namespace quotesite
