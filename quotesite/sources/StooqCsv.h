#pragma once

#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>
#include <QDateTime>

#include <atomic>
#include <optional>
#include <vector>

// Readers of Stooq's CSV answers: the latest quotes of a few symbols and a daily history.
namespace quotesite {

// What an upstream answer turned out to be.
enum class UpstreamBody {
    Csv,        // CSV with a header this reader knows
    Empty,      // nothing at all
    Html,       // a web page (an error or a block page) instead of CSV
    OverLimit,  // the source's text saying its daily limit is used up
    Garbage,    // anything else
};

// One quote row. known is false for a row of "N/D" (a symbol the source does not know).
struct StooqRow {
    QByteArray symbol;  // lower case, as the source names it; empty when it has no such column
    bool known = false;
    qint64 closeCents = 0;
    std::optional<qint64> previousCloseCents;
    std::optional<qint64> volume;
    QDateTime tradeTime;  // invalid when the source gave no date
    bool timeKnown = false;
};

struct StooqQuotes {
    UpstreamBody kind = UpstreamBody::Garbage;
    std::vector<StooqRow> rows;
    int badRows = 0;  // rows skipped as unreadable
};

// Reads "Symbol,Date,Time,Open,High,Low,Close,Prev,Volume" in any column order, with any
// column but Close missing. Dates and times are the source's Central European time.
StooqQuotes ParseStooqQuotes(const QByteArray& body);

struct StooqHistory {
    UpstreamBody kind = UpstreamBody::Garbage;
    bool noData = false;         // the source's answer for a symbol it does not know
    std::vector<ChartBar> bars;  // oldest first
};

// Reads "Date,Open,High,Low,Close,Volume" (any order; Date and Close needed) and keeps the bars
// of the last year before the newest, one per date (the first given), none after today (when
// given) or before 1900.
// stop, when given, is checked now and then: once set, the reading ends early.
StooqHistory ParseStooqHistory(const QByteArray& body, const QDate& today = QDate(),
                               const std::atomic<bool>* stop = nullptr);

// A short description of a body kind for the log.
const char* DescribeBody(UpstreamBody kind);

}  // namespace quotesite
