#include "quote/RtParser.h"

#include "quote/PageScan.h"
#include "quote/RtRowFormat.h"

namespace quote {

namespace {

void ReadRtQuoteText(const SlotSearch& search, PageText& pageText, Snippet& snippet,
                     RtQuoteText& quoteText, RtQuoteTable& table) {
    // Colour codes sit inside the tags, so they are read before the tags go.
    if (CutSnippet(search, pageText, kQuickSnippetLength, snippet)) {
        const int settledAt = ReadIndicators(snippet, table);
        BlankTags(snippet);
        const int cutAt = SqueezeToRtQuoteText(snippet, quoteText);
        if (DecidedWithin(settledAt, kQuickSnippetLength) &&
            DecidedWithin(cutAt, kQuickSnippetLength)) {
            return;
        }
        CutSnippet(search, pageText, kSnippetLength, snippet);
    }
    ReadIndicators(snippet, table);
    BlankTags(snippet);
    SqueezeToRtQuoteText(snippet, quoteText);
}

}  // namespace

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
    for (int slot = firstSlot; slot < firstSlot + kBatchSize; ++slot) {
        if (SlotIsEmpty(table.Symbols[slot])) {
            return true;
        }
        const SlotSearch search = SearchSlot(page, pageLength, state.PagePos, table.Symbols[slot],
                                             table.SymbolLengths[slot], pageText);
        ReadRtQuoteText(search, pageText, snippet, quoteText, table);
        FormatRtRow(quoteText, table, captureFile, view);

        if (rowsFilled >= 0 && rowsFilled < kTableCapacity) {
            table.ChangeIndicators[rowsFilled] = static_cast<float>(table.NewChangeIndicator);
            table.AfterHoursIndicators[rowsFilled] =
                static_cast<float>(table.NewAfterHoursIndicator);
            ++rowsFilled;
            table.RowsStored = rowsFilled;
        }
        AdvancePagePos(state.PagePos, MatchAdvance(search));
    }
    return false;
}

}  // namespace quote
