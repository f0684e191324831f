#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "quote/Palette.h"
#include "quote/RowLayout.h"

// The delayed quotes of the last load: symbol slots, fixed-width row texts and percent changes,
// plain data in static storage shared by the loader, the parser, the sorts and the grid.
namespace quote {

inline constexpr int kTableCapacity = 4000;   // entries of every array
inline constexpr int kSlotSize = 7;           // 6 characters and the terminator
inline constexpr int kSlotMaxLength = 6;      // a longer portfolio line keeps its first 6
inline constexpr int kRequestedSlots = 2000;  // slots emptied and asked for by a delayed load
inline constexpr unsigned char kEmptySlotMark = 0xFF;  // a slot starting with it counts as empty

// Row text of one delayed quote, in the columns of quote/RowLayout.h.
struct QuoteRow {
    char Text[kQuoteRowSize];
};

struct QuoteTable {
    char Symbols[kTableCapacity][kSlotSize];
    std::int32_t SymbolLengths[kTableCapacity];
    QuoteRow Rows[kTableCapacity];
    float PctChanges[kTableCapacity];
    std::int32_t QuoteCount;  // lines the last load read, empty lines included
    // Rows the last load stored (or showed). Counts, sorts, find and the grid's row count cover
    // these rows only, so entries left over from an earlier load never pass for current quotes.
    std::int32_t RowsStored;
    QuoteRow NewRow;
    double NewPctChange;
};

// The percent change of a row whose page gave none ("N/A", a source without a previous close):
// not a number, so the row is neither a rise, a fall nor unchanged, and sorts after every figure.
inline constexpr float kNoPctChange = std::numeric_limits<float>::quiet_NaN();
inline bool HasPctChange(double pctChange) {
    return !std::isnan(pctChange);
}

// True when the slot ends the symbol list (empty text or the 0xFF mark).
inline bool SlotIsEmpty(const char* slot) {
    return slot[0] == '\0' || static_cast<unsigned char>(slot[0]) == kEmptySlotMark;
}

// The row store colour of a delayed row: the rise colour for a rise or no change, the fall colour
// for a fall, plain without a percent change.
inline std::uint32_t DelayedRowColour(double pctChange) {
    if (!HasPctChange(pctChange)) {
        return kColourBlack;
    }
    return pctChange >= 0.0 ? kColourGreen : kColourRed;
}

}  // namespace quote
