#pragma once

#include <cstdint>

#include "quote/QuoteTable.h"
#include "quote/RowLayout.h"

// The real-time quotes of the last load: symbol slots, the row being built and the change and
// after-hours change indicators of every row shown.
namespace quote {

inline constexpr int kRtMaxBatches = 3;  // at most the first 60 symbols are asked for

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
    float ChangeIndicators[kTableCapacity];
    float AfterHoursIndicators[kTableCapacity];
    std::int32_t QuoteCount;  // lines the last load read, empty lines included
    std::int32_t RowsStored;  // rows the last load showed; RT1's row count covers these only
    RtQuoteRow NewRow;
    double NewChangeIndicator;
    double NewAfterHoursIndicator;
};

}  // namespace quote
