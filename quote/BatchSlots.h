#pragma once

#include <cstdint>

#include "quote/PageScan.h"
#include "quote/QuoteTable.h"

// The walk both parsers make over one page: the slots of the batch in order, each symbol looked
// for from the page position on, its row shown and stored, the position moved past it.
namespace quote {

// True when the walk of this batch ends the symbol list, whatever its page holds: the batch has
// an empty slot, or lies outside the table.
inline bool BatchEndsList(const char (&symbols)[kTableCapacity][kSlotSize], int batchIndex) {
    const int firstSlot = FirstSlotOfBatch(batchIndex);
    if (firstSlot < 0) {
        return true;
    }
    for (int slot = firstSlot; slot < firstSlot + kBatchSize; ++slot) {
        if (SlotIsEmpty(symbols[slot])) {
            return true;
        }
    }
    return false;
}

// Scans the page for its marker, then for slots 20 * batchIndex to 20 * batchIndex + 19 of the
// table: searches the slot's symbol, calls showRow(search, pageText) to read and show its row,
// and storeRow(rowsFilled) to keep it in the table while there is room (then adds 1 and counts
// the row stored). Returns true when the walk stopped at an empty slot or the batch has no slots
// (the symbol list is exhausted): BatchEndsList of the batch.
template <typename Table, typename ShowRow, typename StoreRow>
bool WalkBatchSlots(std::int32_t& pagePos, char* page, int pageLength, int batchIndex, Table& table,
                    std::int32_t& rowsFilled, ShowRow showRow, StoreRow storeRow) {
    ScanForMarker(page, pageLength, pagePos);
    const int firstSlot = FirstSlotOfBatch(batchIndex);
    if (firstSlot < 0) {
        return true;
    }
    PageText pageText;
    for (int slot = firstSlot; slot < firstSlot + kBatchSize; ++slot) {
        if (SlotIsEmpty(table.Symbols[slot])) {
            return true;
        }
        const SlotSearch search = SearchSlot(page, pageLength, pagePos, table.Symbols[slot],
                                             table.SymbolLengths[slot], pageText);
        showRow(search, pageText);
        if (rowsFilled >= 0 && rowsFilled < kTableCapacity) {
            storeRow(rowsFilled);
            ++rowsFilled;
            table.RowsStored = rowsFilled;
        }
        AdvancePagePos(pagePos, MatchAdvance(search));
    }
    return false;
}

}  // namespace quote
