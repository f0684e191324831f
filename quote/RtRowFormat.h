#pragma once

#include <cstdio>
#include <string_view>

#include "quote/PageScan.h"
#include "quote/QuoteView.h"
#include "quote/RtQuoteTable.h"

// Reads one real-time quote from its snippet: the indicators from the page's colour codes, the
// items separated by runs of three blanks, laid into the fixed fields of the row.
namespace quote {

inline constexpr int kRtItemsKept = 7;
inline constexpr int kRtItemReadLimit = 100;  // items are looked for and copied up to here

// The squeezed snippet; the text proper starts at Start (its leading blank) and runs for Length
// characters up to its terminator.
struct RtQuoteText {
    char Text[kSnippetLength + 1];
    int Start;
    int Length;

    const char* Proper() const { return Text + Start; }
};

// Sets table.NewChangeIndicator and table.NewAfterHoursIndicator from the first two colour codes
// of the snippet ("no long" before any code: both not available) and turns "&nbsp;" into blanks.
// Returns the snippet position where both were settled, -1 when the snippet ended first.
int ReadIndicators(Snippet& snippet, RtQuoteTable& table);

// Squeezes runs of four or more blanks of the tag-free snippet to three, finds the text proper
// and cuts it after the first blank of its seventh run of three blanks. Returns the last snippet
// position the cut depended on, -1 when the text has fewer than seven such runs.
int SqueezeToRtQuoteText(const Snippet& snippet, RtQuoteText& quoteText);

// Builds table.NewRow and, from the same items, table.NewQuote; hands the row to the view in
// the colour of the change indicator, then writes the capture line (when captureFile is not
// null).
void FormatRtRow(const RtQuoteText& quoteText, const RowContext& context, RtQuoteTable& table,
                 std::FILE* captureFile, RtQuoteView& view);

// An item laid into a row: the whole item, whether it is a figure too long for its field, and
// the sign the row put before it (a blank for none).
struct RtItem {
    std::string_view text;
    bool tooLong = false;
    char sign = ' ';
};

// Copies the item found at or after itemPos into row columns first to end - 1, setting the sign
// columns from the indicators, and moves itemPos past the item when three blanks end it. A
// figure item longer than its field is written as kFigureTooLong, without a sign.
RtItem CopyRtRowField(const RtQuoteText& quoteText, int& itemPos, RtQuoteTable& table, int first,
                      int end, bool figure);

}  // namespace quote
