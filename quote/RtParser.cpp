#include "quote/RtParser.h"

#include <utility>

#include "quote/BatchSlots.h"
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
                      RtQuoteView& view, const SourceStatement* statement) {
    Snippet snippet;
    RtQuoteText quoteText;
    return WalkBatchSlots(
        state.PagePos, page, pageLength, batchIndex, table, rowsFilled,
        [&](const SlotSearch& search, PageText& pageText) {
            ReadRtQuoteText(search, pageText, snippet, quoteText, table);
            FormatRtRow(quoteText, ContextOf(search, statement), table, captureFile, view);
        },
        [&](int row) { table.Quotes[row] = std::move(table.NewQuote); });
}

}  // namespace quote
