#pragma once

#include "quotesite/sources/RatesFigures.h"

#include <QByteArray>

// The answer of GET /q/fx?c=GBP,USD&on=2024-03-01: the site's source statement on the first
// line (its `rates` the latest day's date), then CSV "date,currency,rate", one line a currency a
// day, the latest day first: the units of the currency one euro buys, as the ECB published them.
//
//   <!--quote-source kind=live name=ECB rates=2026-12-15 -->
//   date,currency,rate
//   2026-12-15,GBP,0.84638
namespace quotesite {

inline constexpr char kRatesHeader[] = "date,currency,rate";

QByteArray RatesText(const RatesReply& reply);

}  // namespace quotesite
