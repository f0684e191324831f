#pragma once

#include <cstdint>
#include <vector>

#include "quote/Quote.h"
#include "quote/QuoteTable.h"
#include "quote/RequestPath.h"
#include "quote/RowLayout.h"

// The real-time quotes of the last load: symbol slots, the row being built with its indicators,
// and the row text and typed quote of every row shown.
namespace quote {

inline constexpr int kRtMaxBatches = 3;  // at most the first 60 symbols are asked for
inline constexpr int kRtRowCapacity = kRtMaxBatches * kBatchSize;  // rows a load can show

// Indicator values: rise, fall, no change, not available; -50 separates fall from not available.
inline constexpr double kIndicatorRise = 1.0;
inline constexpr double kIndicatorFall = -1.0;
inline constexpr double kIndicatorNoChange = 0.0;
inline constexpr double kIndicatorNotAvailable = -100.0;
inline constexpr double kIndicatorThreshold = -50.0;

// Row text of one real-time quote, in the columns of quote/RowLayout.h.
struct RtQuoteRow {
    char Text[kRtRowLength + 1];
};

struct RtQuoteTable {
    char Symbols[kTableCapacity][kSlotSize];
    std::int32_t SymbolLengths[kTableCapacity];
    RtQuoteRow Rows[kRtRowCapacity];  // the text of each row shown, at the row's index
    QuoteColumn Quotes;               // the quote of each row shown, at the row's index
    std::int32_t QuoteCount;          // lines the last load read, empty lines included
    std::int32_t RowsStored;  // rows the last load showed; RT1's row count covers these only
    RtQuoteRow NewRow;
    double NewChangeIndicator;
    double NewAfterHoursIndicator;
    bool NewNoLongerQuoted;  // the snippet said "no long" before any colour code
    Quote NewQuote;
};

// The direction an indicator value stands for.
inline Quote::Direction DirectionOf(double indicator) {
    if (indicator > 0.0) {
        return Quote::Direction::Rise;
    }
    if (indicator == 0.0) {
        return Quote::Direction::NoChange;
    }
    return indicator > kIndicatorThreshold ? Quote::Direction::Fall : Quote::Direction::NotGiven;
}

// The row store colour of a real-time row: the rise colour for a rise or no change, the fall
// colour for a fall, plain where the page gave no figures.
inline std::uint32_t RtRowColour(const Quote& quote) {
    switch (quote.changeDirection) {
        case Quote::Direction::Rise:
        case Quote::Direction::NoChange:
            return kColourGreen;
        case Quote::Direction::Fall:
            return kColourRed;
        case Quote::Direction::NotGiven:
            break;
    }
    return kColourBlack;
}

// The quotes of rows 0 to RowsStored - 1, in the order the grid shows them.
std::vector<Quote> QuotesOf(const RtQuoteTable& table);

}  // namespace quote
