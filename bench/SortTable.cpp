#include "bench/SortTable.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace bench {

namespace {

std::vector<std::string> ListedSymbols(const std::string& listingPath) {
    std::vector<std::string> symbols;
    std::ifstream in(listingPath);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("symbol,", 0) == 0) {
            continue;
        }
        const std::string symbol = line.substr(0, line.find(','));
        if (!symbol.empty() && symbol.size() < quote::kSlotSize) {
            symbols.push_back(symbol);
        }
    }
    return symbols;
}

}  // namespace

bool FillSortTable(quote::QuoteTable& table, int rows, const std::string& listingPath,
                   unsigned seed) {
    const std::vector<std::string> symbols = ListedSymbols(listingPath);
    if (symbols.empty() || rows > quote::kTableCapacity) {
        return false;
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(symbols.size()) - 1);
    // Hundredths of a percent in a narrow band, so that many rows share a percent change.
    std::uniform_int_distribution<int> hundredths(-500, 500);
    table.RowsStored = 0;
    for (int r = 0; r < rows; ++r) {
        const std::string& symbol = symbols[static_cast<std::size_t>(pick(random))];
        const float pct = static_cast<float>(hundredths(random)) / 100.0f;
        std::snprintf(table.Symbols[r], quote::kSlotSize, "%s", symbol.c_str());
        table.SymbolLengths[r] = static_cast<std::int32_t>(symbol.size());
        char text[quote::kQuoteRowSize + 16];
        std::snprintf(text, sizeof text, "%-7s 2:15pm ET    %13.2f %c%7.2f  %+8.2f%%  %12d",
                      symbol.c_str(), 100.0 + r % 97, pct >= 0 ? '+' : '-',
                      static_cast<double>(pct >= 0 ? pct : -pct), static_cast<double>(pct),
                      1000 * (r + 1));
        std::memset(table.Rows[r].Text, ' ', quote::kQuoteRowLastColumn + 1);
        std::memcpy(table.Rows[r].Text, text, std::min(std::strlen(text), std::size_t{79}));
        table.Rows[r].Text[quote::kQuoteRowLastColumn + 1] = '\0';
        char percent[16];
        std::snprintf(percent, sizeof percent, "%+.2f%%", static_cast<double>(pct));
        table.Quotes[r] = quote::Quote{};
        table.Quotes[r].percentChange = quote::Figure::Of(percent, true);
    }
    table.QuoteCount = rows;
    table.RowsStored = rows;
    return true;
}

void MemorySortedView::AppendRowLine(const quote::QuoteRow& row, std::uint32_t colour) {
    if (lineCount < quote::kTableCapacity) {
        lines[lineCount].row = row;
        lines[lineCount].colour = colour;
        ++lineCount;
    }
}

void MemorySortedView::WriteGridRow(int r, const quote::QuoteRow& row) {
    if (r < 0 || r >= quote::kTableCapacity) {
        return;
    }
    const std::size_t textLength = ::strnlen(row.Text, quote::kQuoteRowSize);
    for (const quote::RowSlice& slice : quote::kQt1Slices) {
        char* cell = cells[r][slice.gridColumn];
        std::size_t length = 0;
        if (static_cast<std::size_t>(slice.first) < textLength) {
            length = std::min(textLength - slice.first, static_cast<std::size_t>(slice.length));
        }
        std::memcpy(cell, row.Text + slice.first, length);
        cell[length] = '\0';
    }
}

}  // namespace bench
