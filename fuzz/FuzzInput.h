#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "quote/QuoteTable.h"

// The parser targets read one input as a symbol list and a page: the bytes up to the first line
// feed (at most kSymbolHeadLimit) are symbols separated by commas, one slot each, at most 20,
// kept to 6 characters like a portfolio line; everything after is the page.
namespace fuzzinput {

inline constexpr std::size_t kSymbolHeadLimit = 160;

struct ParserInput {
    std::unique_ptr<char[]> page;  // exactly pageLength bytes, so a read past it is caught
    int pageLength = 0;
    int symbols = 0;
};

// Fills slots 0 to 19 (the rest of the first kSymbolHeadLimit slots emptied) and copies the page.
ParserInput SplitInput(const std::uint8_t* data, std::size_t size,
                       char (&slots)[quote::kTableCapacity][quote::kSlotSize],
                       std::int32_t (&lengths)[quote::kTableCapacity]);

}  // namespace fuzzinput
