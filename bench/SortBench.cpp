// Sorting 4000 rows in both orders and rewriting the views: into plain memory (against
// std::sort with the same comparisons and the same rewrite), and into the real window through
// its SortView, offscreen, with the grid repainted after every row as the automatic sorts do.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string_view>
#include <vector>

#include "bench/BenchConstants.h"
#include "bench/SortTable.h"
#include "platform/Collation.h"
#include "quote/QuoteSession.h"
#include "sort/SortAandR.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteTabViews.h"
#include "ui/Tickform.h"

using ui::QuoteGrid;
using ui::SortView;
using ui::TFormQuote;

namespace {

quote::QuoteTable unsorted;
quote::QuoteTable working;
quote::QuoteTable gathered;
bench::MemorySortedView memoryView;
TFormQuote* form = nullptr;

std::string_view SlotText(const char* slot) {
    return std::string_view(slot, ::strnlen(slot, quote::kSlotSize));
}

// The floor: std::sort over row numbers with the same comparisons, then the rows moved into
// place once, then the same rewrite.
template <typename Less>
void StdSortAndShow(quote::QuoteTable& table, sort::SortedQuotesView& view, Less less) {
    view.ClearRowStore();
    const int rows = table.RowsStored;
    static std::vector<int> order;
    order.resize(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return less(table, a, b); });
    for (int r = 0; r < rows; ++r) {
        const int from = order[static_cast<std::size_t>(r)];
        std::memcpy(gathered.Symbols[r], table.Symbols[from], quote::kSlotSize);
        gathered.Rows[r] = table.Rows[from];
        gathered.Quotes[r] = std::move(table.Quotes[from]);
    }
    std::memcpy(table.Symbols, gathered.Symbols, sizeof(table.Symbols[0]) * rows);
    std::memcpy(table.Rows, gathered.Rows, sizeof(table.Rows[0]) * rows);
    for (int r = 0; r < rows; ++r) {
        table.Quotes[r] = std::move(gathered.Quotes[r]);
    }
    sort::ShowSortedQuotes(table, view, true);
}

bool SymbolLess(const quote::QuoteTable& table, int a, int b) {
    return platform::CompareTextIgnoreCase(SlotText(table.Symbols[a]), SlotText(table.Symbols[b])) <
           0;
}

bool ChangeLess(const quote::QuoteTable& table, int a, int b) {
    // Rows without a percent change last, as the program's sort puts them.
    const auto& left = table.Quotes[a].percentChange.value;
    const auto& right = table.Quotes[b].percentChange.value;
    return left && (!right || *left < *right);
}

// Each run sorts the same scrambled table; restoring it is not timed.
template <typename Run>
void SortRuns(benchmark::State& state, quote::QuoteTable& table, Run run) {
    for (auto _ : state) {
        state.PauseTiming();
        table = unsorted;
        state.ResumeTiming();
        run();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bench::kSortRows);
}

void BM_SortBySymbol_Memory(benchmark::State& state) {
    SortRuns(state, working, [] { sort::AutomaticSortBySymbol(working, memoryView); });
}
void BM_StdSortBySymbol_Memory(benchmark::State& state) {
    SortRuns(state, working, [] { StdSortAndShow(working, memoryView, SymbolLess); });
}
void BM_SortByChange_Memory(benchmark::State& state) {
    SortRuns(state, working, [] { sort::AutomaticSortByChange(working, memoryView); });
}
void BM_StdSortByChange_Memory(benchmark::State& state) {
    SortRuns(state, working, [] { StdSortAndShow(working, memoryView, ChangeLess); });
}

void BM_SortBySymbol_Window(benchmark::State& state) {
    SortView view(*form);
    quote::QuoteTable& table = form->Session.QuoteTbl;
    SortRuns(state, table, [&] { sort::AutomaticSortBySymbol(table, view); });
}
void BM_SortByChange_Window(benchmark::State& state) {
    SortView view(*form);
    quote::QuoteTable& table = form->Session.QuoteTbl;
    SortRuns(state, table, [&] { sort::AutomaticSortByChange(table, view); });
}
// The menu's %change sort: the rewrite without a repaint per row, one paint at the end.
void BM_MenuSortByChange_Window(benchmark::State& state) {
    SortView view(*form);
    quote::QuoteTable& table = form->Session.QuoteTbl;
    SortRuns(state, table, [&] {
        view.ClearRowStore();
        sort::SortByChange(table, 0, table.RowsStored - 1);
        sort::ShowSortedQuotes(table, view, false);
        view.RepaintGridNow();
    });
}

BENCHMARK(BM_SortBySymbol_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortBySymbol_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortByChange_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortByChange_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortBySymbol_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByChange_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuSortByChange_Window)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!bench::FillSortTable(unsorted, bench::kSortRows,
                              TICKLANE_SOURCE_DIR "/quotesite/listings.csv", bench::kSortSeed)) {
        std::fprintf(stderr, "sort_bench: cannot read the listing for the sort table\n");
        return 1;
    }
    auto session = std::make_unique<QuoteSession>();
    TFormQuote window(*session);
    window.show();
    QApplication::processEvents();
    form = &window;
    // The grid holds the loaded rows before a sort, as after a load.
    session->QuoteTbl = unsorted;
    window.QT1->SetRowCount(bench::kSortRows);
    SortView view(window);
    sort::ShowSortedQuotes(session->QuoteTbl, view, false);
    QApplication::processEvents();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
