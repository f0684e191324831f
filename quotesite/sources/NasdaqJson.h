#pragma once

#include "platform/Result.h"
#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>
#include <QDateTime>

// Reader of Nasdaq's quote answer (/api/quote/SYMBOL/info).
namespace quotesite {

// The figures of one symbol's answer: state NotKnown for the source's "Symbol not exists"
// (data null, status.rCode 400). Outside regular hours the extended-hours trade comes first and
// the regular close second: the figures are then the regular session's, and the after-hours
// change is the extended price less the regular close. A failure says why the answer is not
// the source's format.
platform::Result<QuoteFigures> ReadNasdaqQuote(const QByteArray& body, const QByteArray& symbol);

// "Dec 16, 2026 11:22 AM ET", "Closed at Dec 16, 2026 4:00 PM ET" or a date alone, in New York
// time; invalid when there is none. timeKnown tells whether a time of day was given.
QDateTime ReadNasdaqTime(const QByteArray& text, bool* timeKnown = nullptr);

}  // namespace quotesite
