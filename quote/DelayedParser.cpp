#include "quote/DelayedParser.h"

#include <cstring>
#include <utility>

#include "quote/BatchSlots.h"
#include "quote/DelayedRowFormat.h"
#include "quote/PageScan.h"
#include "quote/TextSearch.h"

namespace quote {

namespace {

// One blank, then the first seven words of the tag-free snippet, one blank after each. Returns
// the snippet position of the blank that ended the seventh word, -1 when there are fewer words.
int SqueezeToQuoteText(const Snippet& snippet, QuoteText& quoteText) {
    int length = 0;
    int blanks = 0;
    int endedAt = -1;
    for (int i = 0; i < snippet.Length;) {
        const char c = snippet.Text[i];
        if (c != ' ') {
            quoteText.Text[length++] = c;
            ++i;
            continue;
        }
        quoteText.Text[length++] = ' ';
        if (++blanks == kQuoteTextBlanks) {
            endedAt = i;
            break;
        }
        i = SkipChar(snippet.Text, i, snippet.Length, ' ');
    }
    quoteText.Text[length] = '\0';
    quoteText.Length = length;
    return endedAt;
}

void ReadQuoteText(const SlotSearch& search, PageText& pageText, Snippet& snippet,
                   QuoteText& quoteText) {
    if (CutSnippet(search, pageText, kQuickSnippetLength, snippet)) {
        BlankTags(snippet);
        if (DecidedWithin(SqueezeToQuoteText(snippet, quoteText), kQuickSnippetLength)) {
            return;
        }
        CutSnippet(search, pageText, kSnippetLength, snippet);
    }
    BlankTags(snippet);
    SqueezeToQuoteText(snippet, quoteText);
}

}  // namespace

bool ParseQuotePage(DelayedParserState& state, char* page, int pageLength, int batchIndex,
                    QuoteTable& table, std::int32_t& rowsFilled, std::FILE* captureFile,
                    DelayedQuoteView& view, const SourceStatement* statement) {
    Snippet snippet;
    QuoteText quoteText;
    RowContext context;
    return WalkBatchSlots(
        state.PagePos, page, pageLength, batchIndex, table, rowsFilled,
        [&](const SlotSearch& search, PageText& pageText) {
            ReadQuoteText(search, pageText, snippet, quoteText);
            context = ContextOf(search, statement);
            FormatRow(quoteText, context, table, captureFile, view);
        },
        [&](int row) {
            table.Rows[row] = table.NewRow;
            table.Quotes[row] = std::move(table.NewQuote);  // rebuilt for the next row
        });
}

}  // namespace quote
