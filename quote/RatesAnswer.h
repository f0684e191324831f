#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "quote/ExchangeRates.h"
#include "quote/SourceStatement.h"

// The exchange rates as the quote site answers them: "/q/fx?c=GBP,USD&on=2024-03-01" gives its
// source statement on the first line (`rates` names the latest day's date), then CSV
// "date,currency,rate", one line a currency a day, each rate the units one euro buys:
//   <!--quote-source kind=live name=ECB rates=2026%2D12%2D15 -->
//   date,currency,rate
//   2026-12-15,GBP,0.84638
namespace quote {

inline constexpr const char* kRatesPathPrefix = "/q/fx?c=";
inline constexpr const char* kRatesHeader = "date,currency,rate";
// What one request may ask for, as the site allows.
inline constexpr int kMaxRatesCurrencies = 40;
inline constexpr int kMaxRatesDates = 100;
// Rates read at most: every currency of every date asked, with room to spare.
inline constexpr int kMaxRatesLines = 64 * (kMaxRatesDates + 1);

struct SiteRates {
    SourceStatement source;  // kind Unknown when the answer stated none
    RateBook book;           // the days answered; empty when no rates could be had
};

// The request path for the major currencies (ISO codes) and the dates of purchase ("YYYY-MM-DD"):
// each once, in the order given, at most as many as the site allows. Empty without a currency.
std::string RatesRequest(const std::vector<std::string>& currencies,
                         const std::vector<std::string>& dates);

// Reads the answer. No statement, a header that is not the rates', a line that is not a rate or
// more than kMaxRatesLines fail with the reason: rates are read whole or not at all.
platform::Result<SiteRates> ReadRatesAnswer(std::string_view answer);

}  // namespace quote
