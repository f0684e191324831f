#pragma once

#include <cstdint>

#include "quote/QuoteTable.h"

// The two orders of the delayed quotes (by symbol, by percent change), the rewrite of the two
// views after a sort, and the sort thread of the "Sort" menu.
namespace sort {

inline constexpr const char* kSortRefusedText =
    "Sort functions are not available until all quotes are loaded";
inline constexpr const char* kSortCaption = "Sort";

// What a sort needs of the window. All methods run on the window thread.
class SortedQuotesView {
  public:
    virtual ~SortedQuotesView() = default;
    virtual void ClearRowStore() = 0;  // DisplayQR emptied
    // The next line of DisplayQR is the row, in the colour.
    virtual void AppendRowLine(const quote::QuoteRow& row, std::uint32_t colour) = 0;
    // Grid row r of QT1 shows the row (the window's grid reads it from the table, and repaints
    // it also where its text stays the same).
    virtual void WriteGridRow(int r, const quote::QuoteRow& row) = 0;
    virtual void RepaintGridNow() = 0;
    virtual void FocusMainWindow() = 0;
    virtual bool DelayedLoadRunning() = 0;  // BtnQuote disabled
};

// Quicksorts rows lo..hi (inclusive) of the table, moving symbol, row text and percent change
// together. Symbols compare locale-aware and case-insensitive; percent changes ascending.
void SortBySymbol(quote::QuoteTable& table, int lo, int hi);
void SortByChange(quote::QuoteTable& table, int lo, int hi);

// Rewrites DisplayQR and QT1 from rows 0..table.RowsStored - 1.
void ShowSortedQuotes(const quote::QuoteTable& table, SortedQuotesView& view, bool repaintEachRow);

// The automatic sorts at the end of a load (no focus change).
void AutomaticSortBySymbol(quote::QuoteTable& table, SortedQuotesView& view);
void AutomaticSortByChange(quote::QuoteTable& table, SortedQuotesView& view);

enum class SortCommand { Alphabetically, ByChange };

// The menu sort (once the thread SortAlphnRtn): refuses with a message box while a delayed load
// runs, otherwise sorts and rewrites both views (DoAlphaSort / DoChangeSort). It runs on the
// window thread: every step of it reads or writes the window, so a worker thread would only
// hand each step back to the window thread and wait for it.
void RunMenuSort(SortCommand command, quote::QuoteTable& table, SortedQuotesView& view);

}  // namespace sort
