#pragma once

#include <cstdint>
#include <vector>

#include "quote/Palette.h"
#include "quote/Quote.h"
#include "quote/RowLayout.h"

// The delayed quotes of the last load: symbol slots, fixed-width row texts and the typed quote of
// each row, plain data in static storage shared by the loader, the parser, the sorts and the grid.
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
    QuoteColumn Quotes;       // the quote of each row, at the row's index
    std::int32_t QuoteCount;  // lines the last load read, empty lines included
    // Rows the last load stored (or showed). Counts, sorts, find and the grid's row count cover
    // these rows only, so entries left over from an earlier load never pass for current quotes.
    std::int32_t RowsStored;
    QuoteRow NewRow;
    Quote NewQuote;
};

// True when the slot ends the symbol list (empty text or the 0xFF mark).
inline bool SlotIsEmpty(const char* slot) {
    return slot[0] == '\0' || static_cast<unsigned char>(slot[0]) == kEmptySlotMark;
}

// The row store colour of a delayed row: the rise colour for a rise or no change, the fall colour
// for a fall, plain for a quote that counts nowhere (not found, no percent change).
inline std::uint32_t DelayedRowColour(const Quote& quote) {
    switch (DelayedMove(quote)) {
        case Move::Rise:
            return kColourGreen;
        case Move::Fall:
            return kColourRed;
        case Move::Plain:
            break;
    }
    return kColourBlack;
}

// The quotes of rows 0 to RowsStored - 1, in the order the grid shows them.
std::vector<Quote> QuotesOf(const QuoteTable& table);
// The same, moved out of the table, which keeps no quote (a listing's end).
struct RtQuoteTable;
std::vector<Quote> TakeQuotes(QuoteTable& table);
std::vector<Quote> TakeQuotes(RtQuoteTable& table);

}  // namespace quote
