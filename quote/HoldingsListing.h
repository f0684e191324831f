#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "quote/Holdings.h"
#include "quote/ListingWriter.h"
#include "quote/QuoteExport.h"

// `--print --holdings`: the holdings of one load as text aligned in columns, CSV (RFC 4180, one
// line per position, then the total line) or one JSON object (numbers as numbers, null where a
// figure is unknown). Money is written to the cent, percentages to 0.01 %.
namespace quote {

// The columns of the holdings table, in order, as the CSV header and the window name them. The
// price and the local value are in the position's own currency (the "Currency" column); value,
// day change, cost and gain in the holdings currency, which their headers name.
inline constexpr const char* kHoldingsColumns[] = {
    "Symbol", "Quantity", "Currency", "Price",  "Local Value", "Value", "Day Change",
    "Day %",  "Cost",     "Gain",     "Gain %", "Weight",      "Quote"};
inline constexpr int kHoldingsColumnCount = 13;
// Their indexes, for the window, the listing and their tests.
enum HoldingsColumn {
    kSymbol,
    kQuantity,
    kCurrency,
    kPrice,
    kLocalValue,
    kValue,
    kDayChange,
    kDayPercent,
    kCost,
    kGain,
    kGainPercent,
    kWeight,
    kQuote
};
inline constexpr const char* kHoldingsTotalLabel = "Total";

using HoldingsCells = std::array<std::string, kHoldingsColumnCount>;

// The cells of a position and of the total line as the window and the text listing show them:
// money grouped ("1,234.50"), changes and gains signed ("+12.00"), empty where unknown.
HoldingsCells PositionCells(const HoldingPosition& position);
HoldingsCells TotalCells(const HoldingsTotals& totals);

// A column's header: its name, with the holdings currency for the figures in it ("Value (USD)").
std::string HoldingsHeader(int column, const HoldingsTotals& totals);

// Whether a column holds figures in the holdings currency.
bool InHoldingsCurrency(int column);

// The text of the totals' note, as in "session of 12/18; 1 left out (no current quote); 1 without
// cost; ECB rates of 2026-12-15": the session when it is not today's, the quotes that stated no
// currency, the rates converted at or why there were none; empty when every position of today
// counts and none needed a rate.
std::string TotalsNote(const HoldingsTotals& totals);

std::string HoldingsText(const HoldingsReport& report);
std::string HoldingsCsv(const HoldingsReport& report);
// {"portfolio", "holdingsFile", "loadTime", "sourceHost", "source": {"kind", "name", "trouble"},
//  "holdingsCurrency", "rates": {"source", "date"} or null, "positions": [...], "totals": {...}}
std::string HoldingsJson(const HoldingsReport& report, const std::string& portfolio,
                         const std::string& holdingsFile, const LoadSource& source);

void WriteHoldingsListing(std::FILE* out, ListingFormat format, const HoldingsReport& report,
                          const std::string& portfolio, const std::string& holdingsFile,
                          const LoadSource& source);

}  // namespace quote
