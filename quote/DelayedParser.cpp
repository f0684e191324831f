#include "quote/DelayedParser.h"

#include <cstring>

#include "quote/DelayedRowFormat.h"
#include "quote/PageScan.h"

namespace quote {

namespace {

// One blank, then the first seven words of the tag-free snippet, one blank after each.
void SqueezeToQuoteText(const Snippet& snippet, QuoteText& quoteText) {
    int length = 0;
    int blanks = 0;
    bool afterBlank = false;
    for (int i = 0; i < kSnippetLength && snippet.Text[i] != '\0'; ++i) {
        const char c = snippet.Text[i];
        if (c == ' ') {
            if (afterBlank) {
                continue;
            }
            afterBlank = true;
            quoteText.Text[length++] = ' ';
            if (++blanks == kQuoteTextBlanks) {
                break;
            }
        } else {
            afterBlank = false;
            quoteText.Text[length++] = c;
        }
    }
    quoteText.Text[length] = '\0';
    quoteText.Length = length;
}

}  // namespace

bool ParseQuotePage(DelayedParserState& state, char* page, int pageLength, int batchIndex,
                    QuoteTable& table, std::int32_t& rowsFilled, std::FILE* captureFile,
                    DelayedQuoteView& view) {
    ScanForMarker(page, pageLength, state.PagePos);
    const int firstSlot = FirstSlotOfBatch(batchIndex);
    if (firstSlot < 0) {
        return true;  // no such slots: nothing left to parse
    }
    PageText pageText;
    Snippet snippet;
    QuoteText quoteText;
    for (int slot = firstSlot; slot < firstSlot + kSlotsPerPage; ++slot) {
        if (SlotIsEmpty(table.Symbols[slot])) {
            return true;
        }
        const int advance = PrepareSnippet(page, pageLength, state.PagePos, table.Symbols[slot],
                                           table.SymbolLengths[slot], pageText, snippet);
        BlankTags(snippet);
        SqueezeToQuoteText(snippet, quoteText);
        FormatRow(quoteText, table, captureFile, view);

        if (rowsFilled >= 0 && rowsFilled < kTableCapacity) {
            table.Rows[rowsFilled] = table.NewRow;
            table.PctChanges[rowsFilled] = static_cast<float>(table.NewPctChange);
            ++rowsFilled;
            table.RowsStored = rowsFilled;
        }
        AdvancePagePos(state.PagePos, advance);
    }
    return false;
}

}  // namespace quote
