#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/FileOps.h"
#include "platform/Result.h"
#include "quote/QuoteTable.h"

// Reads a portfolio file (one symbol per line) into the symbol slots of a quote table.
namespace quote {

inline constexpr const char* kDefaultPortfolio = "input.txt";  // when none is named
inline constexpr int kPortfolioReadChunk = 79;  // characters per read; longer lines come in pieces

// Opens the portfolio for reading only. Fails with the system's reason when it is missing,
// unreadable or not a regular file (a folder, a pipe, a device).
platform::Result<platform::File> OpenPortfolio(const std::string& name);

// Reads the lines of an open portfolio into symbols and lengths from slot 0, as text (a carriage
// return before a line feed is dropped). Each read takes at most 79 characters, so a longer line
// counts as several lines. A line that ended with a line feed loses it and one blank before it.
// A slot keeps the first 6 characters of its line (and that length); reading stops at the
// table's capacity. Returns the number of lines read.
int ReadPortfolioLines(std::FILE* file, char (&symbols)[kTableCapacity][kSlotSize],
                       std::int32_t (&lengths)[kTableCapacity]);

// Opens, reads and closes the portfolio: the number of lines read (empty ones included, stored
// in slots 0 to lines - 1), or why it could not be opened.
platform::Result<int> ReadPortfolio(const std::string& name,
                                    char (&symbols)[kTableCapacity][kSlotSize],
                                    std::int32_t (&lengths)[kTableCapacity]);

}  // namespace quote
