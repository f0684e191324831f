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
// Pieces a read counts at most (a file longer than that is counted no further).
inline constexpr int kMaxCountedPieces = 1000000;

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

// What a read found of the list's length, beyond the lines it stored: the list ends at its first
// empty line (or one that starts with the byte 0xFF), and a long list goes on past the table.
struct PortfolioList {
    int lines = 0;    // lines read into the slots (the table's QuoteCount)
    int symbols = 0;  // the list's symbols: lines before the one that ends it, past the table too
    int endLine = 0;  // the line of the file that ended the list (1-based), 0 when none did
    bool endLineEmpty = true;  // that line was empty (else it starts with the byte 0xFF)
    int unreadLines = 0;       // lines with text after that line, which no load asks for
};

// ReadPortfolioLines, and the rest of the file counted without being stored.
PortfolioList ReadPortfolioList(std::FILE* file, char (&symbols)[kTableCapacity][kSlotSize],
                                std::int32_t (&lengths)[kTableCapacity]);

// What a tab says of a list it did not load whole (empty when it loaded all of it): the line
// that ended it and how many lines after it are not read; the symbols past the tab's limit.
std::string ListEndNote(const PortfolioList& list);
std::string DelayedLimitNote(const PortfolioList& list, int limit);

// "1,234": a count with grouping commas.
std::string GroupedCount(int count);

// Opens, reads and closes the portfolio: the number of lines read (empty ones included, stored
// in slots 0 to lines - 1), or why it could not be opened.
platform::Result<int> ReadPortfolio(const std::string& name,
                                    char (&symbols)[kTableCapacity][kSlotSize],
                                    std::int32_t (&lengths)[kTableCapacity]);

}  // namespace quote
