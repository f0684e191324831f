#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "quote/Currency.h"
#include "quote/ExchangeRates.h"
#include "quote/Quote.h"

// Holdings: the lots the user owns, in a file beside the portfolio ("IBM 100 150.25 2024-03-01",
// one lot a line, "#" comments), and what they are worth by the rows of a delayed load: market
// value, today's change, cost and gain since purchase, and each position's share of the whole.
// Each position is valued in its quote's currency (one that states none is taken in the holdings
// currency), and every figure that is added up is converted into the holdings currency at the
// exchange rates the quote site gave: a lot's cost at the rates of its date when it has one,
// else at today's. Money is exact (see ExactMoney.h and ExchangeRates.h).
namespace quote {

inline constexpr const char* kHoldingsSuffix = "_holdings.txt";
// The holdings currency when no quote states one and none is chosen.
inline constexpr const char* kDefaultHoldingsCurrency = "USD";

struct HoldingLot {
    std::string symbol;                     // upper case
    std::int64_t quantity = 0;              // millionths of a share; below 0 for a short position
    std::optional<std::int64_t> pricePaid;  // per share, in hundredths of a cent
    std::optional<CurrencyUnit> currency;   // of the price paid; empty: the quote's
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

// Reads a holdings text: SYMBOL QUANTITY [PRICE_PAID [CURRENCY] [YYYY-MM-DD]], words separated by
// blanks or tabs, "#" to the end of a line a comment. Quantities have at most 6 decimals and may
// be negative; a price paid is not negative and has at most 4 decimals; its currency is an ISO
// code ("EUR", "usd") or a minor unit ("GBp", "GBX", "ZAc", "ILA"). Nothing is fatal: every bad
// line gets one error and is skipped.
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
    // The currency of the price and the local value, as the quote states it ("GBp"); when it
    // states none, the holdings currency, and currencyAssumed is set.
    std::string currency;
    bool currencyAssumed = false;
    std::optional<std::int64_t> price;       // last price, in the quote's currency
    std::optional<std::int64_t> localValue;  // quantity x price, in the quote's currency
    // The rest in the holdings currency, converted at the rates of totals.ratesDate.
    std::optional<std::int64_t> value;             // the local value converted
    std::optional<std::int64_t> dayChange;         // quantity x today's change
    std::optional<std::int64_t> dayChangePercent;  // against the value at the previous close
    // Sum of quantity x price paid, each lot converted; empty when a lot has no price paid or
    // no rate for its conversion.
    std::optional<std::int64_t> cost;
    std::optional<std::int64_t> gain;           // value - cost
    std::optional<std::int64_t> gainPercent;    // gain against the cost's size
    std::optional<std::int64_t> weightPercent;  // value against the total value
    bool counted = false;   // in the totals: a current quote, its figures and a rate for them
    std::string quoteDate;  // the session of a quote not of today, as in "12/15"; else empty
    // The rates of the cost, when a lot was converted: "cost at the rates of 2024-03-01",
    // "cost at today's rates", "cost at the rates of each lot's date"; empty when none was.
    std::string costRates;
    // Why a figure could not be converted ("no rate for TWD in the rates of 2026-12-15"); empty
    // when each could.
    std::string noRate;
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
    int noRate = 0;       // positions with a current quote but no rate into the holdings currency
    int withoutCost = 0;  // counted positions left out of cost and gain (a lot has no price paid)
    // The holdings currency of the totals and of every converted figure ("USD"), whether it was
    // chosen (else: the currency most of the portfolio is quoted in), how many quotes stated no
    // currency (taken in it), and the rates converted at: their source and the date of the
    // latest ("2026-12-15"; empty when no figure needed a rate). When some needed one and the
    // site gave none, why.
    std::string currency = kDefaultHoldingsCurrency;
    bool currencyChosen = false;
    int assumed = 0;
    bool currenciesStated = false;  // some quote stated a currency, or some lot named one
    std::string ratesSource;
    std::string ratesDate;
    std::string noRates;
    // The session the values and the day's change are of when it is not today's (at the
    // weekend: the last session's date, "12/18"); empty for today's or a session none stated.
    std::string sessionDate;
};

struct HoldingsReport {
    std::vector<HoldingPosition> positions;
    HoldingsTotals totals;
};

// What the holdings are converted with: the holdings currency chosen (empty: the currency most
// of the portfolio is quoted in) and the exchange rates the quote site gave (null: none asked,
// or none could be had, `noRates` saying why).
struct HoldingsMoney {
    std::optional<CurrencyUnit> currency;
    const RateBook* rates = nullptr;
    std::string ratesSource;  // "ECB", "Simulated rates"
    std::string noRates;
};

// The holdings currency: the one chosen, else the currency most positions are quoted in (by the
// quotes' own, minor units as their major; the first position's of a tie), else
// kDefaultHoldingsCurrency.
CurrencyUnit HoldingsCurrencyOf(const std::vector<HoldingLot>& lots, const std::vector<Quote>* rows,
                                const std::optional<CurrencyUnit>& chosen);

// The rates the figures need: the major currencies to convert from and into (none: no figure
// needs a rate) and the dates of the lots converted at the rates of their date.
struct RatesWanted {
    std::vector<std::string> currencies;
    std::vector<std::string> dates;
};
RatesWanted RatesNeeded(const std::vector<HoldingLot>& lots, const std::vector<Quote>* rows,
                        const std::optional<CurrencyUnit>& chosen);

// The figures of the lots by the rows of one delayed load (null: no load yet). A symbol's quote
// is its first row in the load. The quotes of the load's last session count (today's, or at the
// weekend the last trading day's, whose change is the day's change); only older ones are stale.
// Figures are exact to a hundredth of a cent, each converted once; the totals add them exactly,
// so a total shown to the cent may differ by a cent from the sum of the rows shown. A figure
// without a rate for its conversion is never guessed: it is empty, and its position is left out.
HoldingsReport ComputeHoldings(const std::vector<HoldingLot>& lots, const std::vector<Quote>* rows,
                               const HoldingsMoney& money = {});

}  // namespace quote
