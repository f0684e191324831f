#pragma once

#include <cstdint>
#include <string>

#include "quote/QuoteTable.h"
#include "sort/SortAandR.h"

// A full table for the sort benchmarks and a view that keeps the rewrite in plain memory.
namespace bench {

// Fills rows 0..rows-1 with listed symbols (each one several times, in a scrambled order),
// delayed-row texts and percent changes with many repeats; false when the listing is unreadable.
bool FillSortTable(quote::QuoteTable& table, int rows, const std::string& listingPath,
                   unsigned seed);

// DisplayQR and QT1 as arrays: one line and one grid row per table row.
class MemorySortedView : public sort::SortedQuotesView {
  public:
    static constexpr int kCellSize = 16;

    void ClearRowStore() override { lineCount = 0; }
    void AppendRowLine(const quote::QuoteRow& row, std::uint32_t colour) override;
    void WriteGridRow(int r, const quote::QuoteRow& row) override;
    void RepaintGridNow() override { ++repaints; }
    void FocusMainWindow() override {}
    bool DelayedLoadRunning() override { return false; }

    struct Line {
        quote::QuoteRow row;
        std::uint32_t colour;
    };
    Line lines[quote::kTableCapacity];
    char cells[quote::kTableCapacity][7][kCellSize];
    int lineCount = 0;
    long repaints = 0;
};

}  // namespace bench
