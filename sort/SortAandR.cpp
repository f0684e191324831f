#include "sort/SortAandR.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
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

// Moves one quote: its symbol, row text and typed quote stay together.
void SwapRows(QuoteTable& table, int a, int b) {
    std::swap(table.Symbols[a], table.Symbols[b]);
    std::swap(table.Rows[a], table.Rows[b]);
    table.Quotes.Swap(a, b);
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
    using Pivot = std::optional<quote::Decimal>;
    static Pivot Take(const QuoteTable& table, int row) { return PercentOf(table.Quotes[row]); }
    static int Compare(const QuoteTable& table, int row, const Pivot& pivot) {
        // Rows without a percent change (not found, "N/A") sort after every figure, among
        // themselves as equals; figures compare exactly.
        const Pivot value = PercentOf(table.Quotes[row]);
        if (value.has_value() != pivot.has_value()) {
            return value ? -1 : 1;
        }
        if (!value) {
            return 0;
        }
        const auto order = *value <=> *pivot;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    static Pivot PercentOf(const quote::Quote& quote) {
        return quote.state == quote::Quote::State::NotFound ? std::nullopt
                                                            : quote.percentChange.value;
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
        view.AppendRowLine(table.Rows[r], quote::DelayedRowColour(table.Quotes[r]));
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
