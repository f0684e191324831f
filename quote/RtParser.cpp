#include "quote/RtParser.h"

#include "quote/PageScan.h"
#include "quote/RtRowFormat.h"

namespace quote {

bool ParseRtQuotePage(RtParserState& state, char* page, int pageLength, int batchIndex,
                      RtQuoteTable& table, std::int32_t& rowsFilled, std::FILE* captureFile,
                      RtQuoteView& view) {
    ScanForMarker(page, pageLength, state.PagePos);
    const int firstSlot = FirstSlotOfBatch(batchIndex);
    if (firstSlot < 0) {
        return true;  // no such slots: nothing left to parse
    }
    PageText pageText;
    Snippet snippet;
    RtQuoteText quoteText;
    for (int slot = firstSlot; slot < firstSlot + kSlotsPerPage; ++slot) {
        if (SlotIsEmpty(table.Symbols[slot])) {
            return true;
        }
        const int advance = PrepareSnippet(page, pageLength, state.PagePos, table.Symbols[slot],
                                           table.SymbolLengths[slot], pageText, snippet);
        // Colour codes sit inside the tags, so they are read before the tags go.
        ReadIndicators(snippet, table);
        BlankTags(snippet);
        SqueezeToRtQuoteText(snippet, quoteText);
        FormatRtRow(quoteText, table, captureFile, view);

        if (rowsFilled >= 0 && rowsFilled < kTableCapacity) {
            table.ChangeIndicators[rowsFilled] = static_cast<float>(table.NewChangeIndicator);
            table.AfterHoursIndicators[rowsFilled] =
                static_cast<float>(table.NewAfterHoursIndicator);
            ++rowsFilled;
            table.RowsStored = rowsFilled;
        }
        AdvancePagePos(state.PagePos, advance);
    }
    return false;
}

}  // namespace quote
