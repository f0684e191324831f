#pragma once

#include <cstdint>
#include <cstdio>

#include "quote/QuoteView.h"
#include "quote/RtQuoteTable.h"
#include "quote/SourceStatement.h"

// Turns one real-time page into one row per symbol of a batch, with change and after-hours
// change indicators read from the page's colour codes.
namespace quote {

struct RtParserState {
    std::int32_t PagePos = 0;
};

// Parses the page for slots 20 * batchIndex to 20 * batchIndex + 19: for each symbol builds
// NewRow, the two new indicators and NewQuote, calls view.AddRtRowToViews, writes the
// RtQuoteText line to captureFile (when not null) and stores the quote at rowsFilled (then adds
// 1). The page's source statement (null: none) marks the symbols the source could not answer or
// no longer quotes, and names the source. Returns true when the parse stopped at an empty slot.
bool ParseRtQuotePage(RtParserState& state, char* page, int pageLength, int batchIndex,
                      RtQuoteTable& table, std::int32_t& rowsFilled, std::FILE* captureFile,
                      RtQuoteView& view, const SourceStatement* statement = nullptr);

}  // namespace quote
