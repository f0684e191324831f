#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "quote/Quote.h"

// Holdings: the lots the user owns, in a file beside the portfolio ("IBM 100 150.25 2024-03-01",
// one lot a line, "#" comments), and what they are worth by the rows of a delayed load: market
// value, today's change, cost and gain since purchase, and each position's share of the whole.
// One currency is assumed, the quotes' own. Money is exact (see ExactMoney.h).
namespace quote {

inline constexpr const char* kHoldingsSuffix = "_holdings.txt";

struct HoldingLot {
    std::string symbol;                     // upper case
    std::int64_t quantity = 0;              // millionths of a share; below 0 for a short position
    std::optional<std::int64_t> pricePaid;  // per share, in hundredths of a cent
    std::string date;                       // "YYYY-MM-DD" or empty
    int line = 0;                           // 1-based line of the file
};

struct HoldingsLineError {
    int line = 0;
    std::string message;
};

struct HoldingsFile {
    std::vector<HoldingLot> lots;
    std::vector<HoldingsLineError> errors;  // lines that could not be read; they are skipped
};

// Reads a holdings text: SYMBOL QUANTITY [PRICE_PAID [YYYY-MM-DD]], words separated by blanks or
// tabs, "#" to the end of a line a comment. Quantities have at most 6 decimals and may be negative;
// a price paid is not negative and has at most 4 decimals. Nothing is fatal: every bad line gets
// one error and is skipped.
HoldingsFile ParseHoldings(std::string_view text);

// The portfolio name less a final ".txt" (any other name whole), then "_holdings.txt".
std::string HoldingsFileName(const std::string& portfolio);

// Reads a holdings file; the reason when it is missing or cannot be read.
platform::Result<HoldingsFile> ReadHoldingsFile(const std::string& path);

// What the load says about a position's symbol. Only Current quotes count in the totals.
enum class QuoteState {
    Current,
    Stale,           // older than the load's last session: figures shown, not counted
    NotFound,        // the site does not know the symbol
    Unavailable,     // the row holds no usable price or change ("N/A")
    NotInPortfolio,  // the symbol is not among the rows of the load
    NotLoaded,       // no load of this portfolio yet
};

// "current", "stale", "not found", "unavailable", "not in portfolio", "no quotes yet".
const char* QuoteStateText(QuoteState state);

// One position: the lots of one symbol together, in the order of the symbol's first lot.
// Figures are empty where they cannot be known. Money in hundredths of a cent, percentages in
// hundredths of a percent.
struct HoldingPosition {
    std::string symbol;
    std::int64_t quantity = 0;  // millionths of a share, summed over the lots
    int lots = 0;
    QuoteState state = QuoteState::NotLoaded;
    std::optional<std::int64_t> price;             // last price
    std::optional<std::int64_t> value;             // quantity x price
    std::optional<std::int64_t> dayChange;         // quantity x today's change
    std::optional<std::int64_t> dayChangePercent;  // against the value at the previous close
    std::optional<std::int64_t> cost;  // sum of quantity x price paid; empty when a lot has none
    std::optional<std::int64_t> gain;  // value - cost
    std::optional<std::int64_t> gainPercent;    // gain against the cost's size
    std::optional<std::int64_t> weightPercent;  // value against the total value
    bool counted = false;                       // in the totals: a current quote and figures
    std::string quoteDate;  // the session of a quote not of today, as in "12/15"; else empty
};

struct HoldingsTotals {
    std::optional<std::int64_t> value;
    std::optional<std::int64_t> dayChange;
    std::optional<std::int64_t> dayChangePercent;
    std::optional<std::int64_t> cost;  // of the counted positions with a cost
    std::optional<std::int64_t> gain;  // of the same positions
    std::optional<std::int64_t> gainPercent;
    int counted = 0;      // positions in the totals
    int leftOut = 0;      // positions without a current quote, not in the totals
    int withoutCost = 0;  // counted positions left out of cost and gain (a lot has no price paid)
    // The session the values and the day's change are of when it is not today's (at the
    // weekend: the last session's date, "12/18"); empty for today's or a session none stated.
    std::string sessionDate;
};

struct HoldingsReport {
    std::vector<HoldingPosition> positions;
    HoldingsTotals totals;
};

// The figures of the lots by the rows of one delayed load (null: no load yet). A symbol's quote
// is its first row in the load. The quotes of the load's last session count (today's, or at the
// weekend the last trading day's, whose change is the day's change); only older ones are stale. Row
// figures are exact to a hundredth of a cent; the totals add them exactly, so a total shown to the
// cent may differ by a cent from the sum of the rows shown.
HoldingsReport ComputeHoldings(const std::vector<HoldingLot>& lots, const std::vector<Quote>* rows);

}  // namespace quote
