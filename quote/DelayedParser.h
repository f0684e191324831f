#pragma once

#include <cstdint>
#include <cstdio>

#include "quote/QuoteTable.h"
#include "quote/QuoteView.h"
#include "quote/SourceStatement.h"

// Turns one delayed-quote page into one row per symbol of a batch, by fixed character patterns.
namespace quote {

// What survives from page to page and from load to load.
struct DelayedParserState {
    std::int32_t PagePos = 0;
};

// Parses the page for slots 20 * batchIndex to 20 * batchIndex + 19: for each symbol builds
// NewRow and NewQuote, writes the QuoteText line to captureFile (when not null), calls
// view.AddRowToViews and stores row and quote at rowsFilled (then adds 1). The page's source
// statement (null: none) says which symbols the source could not answer or no longer quotes,
// and names the source of the quotes. The page bytes are lower-cased in place up to the marker.
// Returns true when the parse stopped at an empty slot (the symbol list is exhausted).
bool ParseQuotePage(DelayedParserState& state, char* page, int pageLength, int batchIndex,
                    QuoteTable& table, std::int32_t& rowsFilled, std::FILE* captureFile,
                    DelayedQuoteView& view, const SourceStatement* statement = nullptr);

}  // namespace quote
