#pragma once

#include <cstdint>

#include "quote/QuoteTable.h"

// The real-time quotes of the last load: symbol slots, the row being built and the change and
// after-hours change indicators of every row shown.
namespace quote {

inline constexpr int kRtRowLength = 92;  // columns 0-91, then the terminator
inline constexpr int kRtMaxBatches = 3;  // at most the first 60 symbols are asked for

// Indicator values: rise, fall, no change, not available; -50 separates fall from not available.
inline constexpr double kIndicatorRise = 1.0;
inline constexpr double kIndicatorFall = -1.0;
inline constexpr double kIndicatorNoChange = 0.0;
inline constexpr double kIndicatorNotAvailable = -100.0;
inline constexpr double kIndicatorThreshold = -50.0;

struct RtQuoteRow {
    char Text[kRtRowLength + 1];
};

// Grid slices of a real-time row: RT1 column -> first row column and length.
inline constexpr RowSlice kRt1Slices[] = {
    {0, 0, 9}, {1, 9, 12}, {2, 20, 10}, {3, 34, 14}, {4, 52, 14}, {5, 69, 12}, {6, 80, 12},
};
inline constexpr const char* kNotAvailableCell = "     N/A";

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
