#pragma once

#include <string_view>

// The baseline of the parser benchmark: the same seven fields per symbol taken from a quote page
// by a real HTML parser (Gumbo) walking the document tree of the de-chunked body.
namespace bench {

inline constexpr int kQuoteFields = 7;
inline constexpr int kFieldSize = 32;  // a field's text and its terminator; longer texts are cut
inline constexpr int kMaxPageSymbols = 20;

enum class PageKind { Delayed, RealTime };

// Delayed page: symbol, time, time zone, price, change, percent change, volume.
// Real-time page: symbol, time, trade, change, after-hours change, bid, ask.
struct QuoteFields {
    bool found = false;
    char field[kQuoteFields][kFieldSize] = {};
};

struct PageQuotes {
    QuoteFields quotes[kMaxPageSymbols];
    int found = 0;
};

// Parses the HTML body and fills one entry per requested symbol (upper case, at most
// kMaxPageSymbols), in the order asked; symbols the page does not list stay not found.
void ExtractQuotesWithGumbo(std::string_view html, PageKind kind, const char* const* symbols,
                            int symbolCount, PageQuotes& out);

}  // namespace bench
