#pragma once

#include "platform/Result.h"
#include "quotesite/sources/RatesFigures.h"

#include <QByteArray>

#include <atomic>

// The European Central Bank's reference rates files (the day's, the last 90 days', the whole
// history): a gesmes:Envelope whose Cube holds one Cube time="YYYY-MM-DD" a publication day,
// newest first, each with one Cube currency="USD" rate="1.0856" a currency.
namespace quotesite {

// The days of a rates file, or why it is not one: not XML, another document, a day without a
// date or a rate that is no positive decimal of at most kRateDigits decimals. A day may lack a
// currency (the ECB stopped or paused some); a file without a day is not a rates file. Stops
// early with a failure when `abandoned` is set.
platform::Result<RatesDays> ReadEcbRates(const QByteArray& xml,
                                         const std::atomic<bool>* abandoned = nullptr);

}  // namespace quotesite
