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

// The columns of the holdings table, in order, as the CSV header and the window name them.
inline constexpr const char* kHoldingsColumns[] = {"Symbol",     "Quantity", "Price", "Value",
                                                   "Day Change", "Day %",    "Cost",  "Gain",
                                                   "Gain %",     "Weight",   "Quote"};
inline constexpr int kHoldingsColumnCount = 11;
// Their indexes, for the window, the listing and their tests.
enum HoldingsColumn {
    kSymbol,
    kQuantity,
    kPrice,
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

// The text of the totals' note, as in "session of 12/18; 1 left out (no current quote); 1 without
// cost": the session when it is not today's; empty when every position of today counts.
std::string TotalsNote(const HoldingsTotals& totals);

std::string HoldingsText(const HoldingsReport& report);
std::string HoldingsCsv(const HoldingsReport& report);
// {"portfolio", "holdingsFile", "loadTime", "sourceHost", "source": {"kind", "name", "trouble"},
//  "positions": [...], "totals": {...}}
std::string HoldingsJson(const HoldingsReport& report, const std::string& portfolio,
                         const std::string& holdingsFile, const LoadSource& source);

void WriteHoldingsListing(std::FILE* out, ListingFormat format, const HoldingsReport& report,
                          const std::string& portfolio, const std::string& holdingsFile,
                          const LoadSource& source);

}  // namespace quote
