#include "sort/SortAandR.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/Collation.h"
#include "platform/MessageBox.h"

namespace sort {
namespace {

using quote::QuoteTable;

// The rows a sort covers: those the last load stored, never stale entries beyond them.
int SortedRowCount(const QuoteTable& table) {
    return std::clamp<int>(table.RowsStored, 0, quote::kTableCapacity);
}

std::string_view SlotText(const char* slot) {
    return std::string_view(slot, ::strnlen(slot, quote::kSlotSize));
}

// Moves one quote: its symbol, row text and percent change stay together.
void SwapRows(QuoteTable& table, int a, int b) {
    std::swap(table.Symbols[a], table.Symbols[b]);
    std::swap(table.Rows[a], table.Rows[b]);
    std::swap(table.PctChanges[a], table.PctChanges[b]);
}

struct SymbolKey {
    using Pivot = std::array<char, quote::kSlotSize>;
    static Pivot Take(const QuoteTable& table, int row) {
        Pivot pivot{};
        std::memcpy(pivot.data(), table.Symbols[row], quote::kSlotSize);
        pivot[quote::kSlotSize - 1] = '\0';
        return pivot;
    }
    static int Compare(const QuoteTable& table, int row, const Pivot& pivot) {
        return platform::CompareTextIgnoreCase(SlotText(table.Symbols[row]),
                                               SlotText(pivot.data()));
    }
};

struct ChangeKey {
    using Pivot = float;
    static Pivot Take(const QuoteTable& table, int row) { return table.PctChanges[row]; }
    static int Compare(const QuoteTable& table, int row, Pivot pivot) {
        // Rows without a percent change sort after every figure, among themselves as equals.
        const float value = table.PctChanges[row];
        const bool known = quote::HasPctChange(value);
        const bool pivotKnown = quote::HasPctChange(pivot);
        if (known != pivotKnown) {
            return known ? -1 : 1;
        }
        if (!known) {
            return 0;
        }
        return value < pivot ? -1 : (value > pivot ? 1 : 0);
    }
};

// Quicksort with a middle pivot, copied once, and the two-index partition. The two parts left
// by a partition are disjoint, so sorting the smaller one first and the larger one in this loop
// gives exactly the order of sorting left then right, while the recursion stays within log2 n.
template <typename Key>
void QuickSort(QuoteTable& table, int lo, int hi) {
    while (lo < hi) {
        int i = lo;
        int j = hi;
        const typename Key::Pivot pivot = Key::Take(table, (lo + hi) / 2);
        do {
            while (Key::Compare(table, i, pivot) < 0) {
                ++i;
            }
            while (Key::Compare(table, j, pivot) > 0) {
                --j;
            }
            if (i <= j) {
                SwapRows(table, i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            QuickSort<Key>(table, lo, j);
            lo = i;
        } else {
            QuickSort<Key>(table, i, hi);
            hi = j;
        }
    }
}

void SortAndShow(QuoteTable& table, SortedQuotesView& view,
                 void (*sortRange)(QuoteTable&, int, int), bool repaintEachRow) {
    sortRange(table, 0, SortedRowCount(table) - 1);
    ShowSortedQuotes(table, view, repaintEachRow);
}

}  // namespace

void SortBySymbol(QuoteTable& table, int lo, int hi) {
    QuickSort<SymbolKey>(table, lo, hi);
}

void SortByChange(QuoteTable& table, int lo, int hi) {
    QuickSort<ChangeKey>(table, lo, hi);
}

void ShowSortedQuotes(const QuoteTable& table, SortedQuotesView& view, bool repaintEachRow) {
    const int rows = SortedRowCount(table);
    for (int r = 0; r < rows; ++r) {
        view.AppendRowLine(table.Rows[r], quote::DelayedRowColour(table.PctChanges[r]));
        view.WriteGridRow(r, table.Rows[r]);
        if (repaintEachRow) {
            view.RepaintGridNow();
        }
    }
}

void AutomaticSortBySymbol(QuoteTable& table, SortedQuotesView& view) {
    view.ClearRowStore();
    SortAndShow(table, view, SortBySymbol, true);
}

void AutomaticSortByChange(QuoteTable& table, SortedQuotesView& view) {
    view.ClearRowStore();
    SortAndShow(table, view, SortByChange, true);
}

void RunMenuSort(SortCommand command, QuoteTable& table, SortedQuotesView& view) {
    if (view.DelayedLoadRunning()) {
        platform::ShowMessage(kSortCaption, kSortRefusedText, platform::MessageButtons::Ok);
        return;
    }
    view.ClearRowStore();
    view.FocusMainWindow();
    if (command == SortCommand::Alphabetically) {
        SortAndShow(table, view, SortBySymbol, true);  // DoAlphaSort
    } else {
        SortAndShow(table, view, SortByChange, false);  // DoChangeSort
    }
}

}  // namespace sort
