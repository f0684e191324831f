#pragma once

#include <cstdint>
#include <cstdio>

#include "quote/QuoteView.h"
#include "quote/RtQuoteTable.h"

// Turns one real-time page into one row per symbol of a batch, with change and after-hours
// change indicators read from the page's colour codes.
namespace quote {

struct RtParserState {
    std::int32_t PagePos = 0;
};

// Parses the page for slots 20 * batchIndex to 20 * batchIndex + 19: for each symbol builds
// NewRow and the two new indicators, calls view.AddRtRowToViews, writes the RtQuoteText line
// to captureFile (when not null) and stores the indicator pair at rowsFilled (then adds 1).
// Returns true when the parse stopped at an empty slot. Runs on the window thread.
bool ParseRtQuotePage(RtParserState& state, char* page, int pageLength, int batchIndex,
                      RtQuoteTable& table, std::int32_t& rowsFilled, std::FILE* captureFile,
                      RtQuoteView& view);

}  // namespace quote
