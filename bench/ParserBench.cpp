// Both quote page parsers on a recorded 20-symbol page, against the same seven fields per symbol
// taken by Gumbo from the same page after the same de-chunking. No window: the rows go to a
// minimal view that keeps them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/Dechunk.h"
#include "bench/GumboQuotes.h"
#include "bench/PageFixtures.h"
#include "quote/DelayedParser.h"
#include "quote/PageConnection.h"
#include "quote/PageFraming.h"
#include "quote/QuoteView.h"
#include "quote/RtParser.h"

namespace {

class KeptRowsView : public quote::DelayedQuoteView {
  public:
    void SetQuoteButtonEnabled(bool) override {}
    void ClearRowStore() override { count = 0; }
    std::string PortfolioName() override { return {}; }
    void FocusPortfolio() override {}
    void ShowStatus(const char*) override {}
    void AddRowToViews(const quote::QuoteRow& row, std::uint32_t colour) override {
        if (count < bench::kMaxPageSymbols) {
            rows[count] = row;
            colours[count] = colour;
            ++count;
        }
    }
    void ShowCounts(int, int, int) override {}
    void ApplyAutomaticSort() override {}
    void SetGridRowCount(int) override {}
    void LoadEnded(quote::LoadOutcome) override {}

    quote::QuoteRow rows[bench::kMaxPageSymbols];
    std::uint32_t colours[bench::kMaxPageSymbols];
    int count = 0;
};

class KeptRtRowsView : public quote::RtQuoteView {
  public:
    void SetQuoteButtonEnabled(bool) override {}
    void ClearRowStore() override { count = 0; }
    std::string PortfolioName() override { return {}; }
    void FocusPortfolio() override {}
    void ShowStatus(const char*) override {}
    void AddRtRowToViews(const quote::RtQuoteRow& row, std::uint32_t colour, bool) override {
        if (count < bench::kMaxPageSymbols) {
            rows[count] = row;
            colours[count] = colour;
            ++count;
        }
    }
    void SetGridRowCount(int) override {}
    void LoadEnded(quote::LoadOutcome) override {}

    quote::RtQuoteRow rows[bench::kMaxPageSymbols];
    std::uint32_t colours[bench::kMaxPageSymbols];
    int count = 0;
};

bench::PageFixtures fixtures;
std::vector<const char*> symbolPointers;
quote::QuoteTable delayedTable;
quote::RtQuoteTable rtTable;
char pageBytes[quote::kPageBufferSize];

template <typename Table>
void FillSlots(Table& table) {
    std::memset(table.Symbols, 0, sizeof table.Symbols);
    for (std::size_t i = 0; i < fixtures.symbols.size() && i < bench::kMaxPageSymbols; ++i) {
        std::snprintf(table.Symbols[i], quote::kSlotSize, "%s", fixtures.symbols[i].c_str());
        table.SymbolLengths[i] = static_cast<std::int32_t>(std::strlen(table.Symbols[i]));
    }
    table.QuoteCount = static_cast<std::int32_t>(fixtures.symbols.size());
}

// The recorded answer read by its framing into the page buffer, as the loaders read it.
int CopyPage(const std::string& recorded) {
    quote::PageFrameReader reader(pageBytes, static_cast<int>(sizeof pageBytes));
    reader.Feed(recorded.data(), static_cast<int>(recorded.size()));
    reader.Closed();
    return reader.BodyLength();
}

// The page is lower-cased in place as far as its marker, so every run decodes a fresh copy.
int ParseDelayedOnce(KeptRowsView& view) {
    const int length = CopyPage(fixtures.delayedPage);
    quote::DelayedParserState state;
    std::int32_t rowsFilled = 0;
    view.count = 0;
    quote::ParseQuotePage(state, pageBytes, length, 0, delayedTable, rowsFilled, nullptr, view);
    return rowsFilled;
}

int ParseRtOnce(KeptRtRowsView& view) {
    const int length = CopyPage(fixtures.rtPage);
    quote::RtParserState state;
    std::int32_t rowsFilled = 0;
    view.count = 0;
    quote::ParseRtQuotePage(state, pageBytes, length, 0, rtTable, rowsFilled, nullptr, view);
    return rowsFilled;
}

int GumboOnce(const std::string& recorded, bench::PageKind kind, std::string& body,
              bench::PageQuotes& quotes) {
    bench::DecodeResponseBody(recorded, body);
    bench::ExtractQuotesWithGumbo(body, kind, symbolPointers.data(),
                                  static_cast<int>(symbolPointers.size()), quotes);
    return quotes.found;
}

// Both sides must have read the same quotes, or the comparison means nothing: every symbol
// found by both, and the price (delayed) or trade (real-time) Gumbo saw stands in our row.
bool SidesAgree() {
    const int symbols = static_cast<int>(symbolPointers.size());
    KeptRowsView delayedView;
    KeptRtRowsView rtView;
    std::string body;
    bench::PageQuotes delayedQuotes, rtQuotes;
    const int delayedRows = ParseDelayedOnce(delayedView);
    const int rtRows = ParseRtOnce(rtView);
    GumboOnce(fixtures.delayedPage, bench::PageKind::Delayed, body, delayedQuotes);
    GumboOnce(fixtures.rtPage, bench::PageKind::RealTime, body, rtQuotes);
    if (delayedRows != symbols || rtRows != symbols || delayedQuotes.found != symbols ||
        rtQuotes.found != symbols) {
        std::fprintf(stderr, "rows: delayed %d, real-time %d; gumbo found %d and %d; of %d\n",
                     delayedRows, rtRows, delayedQuotes.found, rtQuotes.found, symbols);
        return false;
    }
    for (int i = 0; i < symbols; ++i) {
        const char* price = delayedQuotes.quotes[i].field[3];
        const char* trade = rtQuotes.quotes[i].field[2];
        if (std::strstr(delayedView.rows[i].Text, price) == nullptr ||
            (trade[0] != '\0' && std::strstr(rtView.rows[i].Text, trade) == nullptr)) {
            std::fprintf(stderr, "symbol %s: row \"%s\" / \"%s\" lacks %s / %s\n",
                         symbolPointers[i], delayedView.rows[i].Text, rtView.rows[i].Text, price,
                         trade);
            return false;
        }
    }
    return true;
}

void BM_ParseQuotePage(benchmark::State& state) {
    KeptRowsView view;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseDelayedOnce(view));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fixtures.delayedPage.size()));
}

void BM_ParseRtQuotePage(benchmark::State& state) {
    KeptRtRowsView view;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseRtOnce(view));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fixtures.rtPage.size()));
}

void BM_GumboDelayedPage(benchmark::State& state) {
    std::string body;
    bench::PageQuotes quotes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GumboOnce(fixtures.delayedPage, bench::PageKind::Delayed, body, quotes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(fixtures.delayedPage.size()));
}

void BM_GumboRtPage(benchmark::State& state) {
    std::string body;
    bench::PageQuotes quotes;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            GumboOnce(fixtures.rtPage, bench::PageKind::RealTime, body, quotes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fixtures.rtPage.size()));
}

BENCHMARK(BM_ParseQuotePage);
BENCHMARK(BM_GumboDelayedPage);
BENCHMARK(BM_ParseRtQuotePage);
BENCHMARK(BM_GumboRtPage);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fixtures = bench::LoadPageFixtures(TICKLANE_SOURCE_DIR);
    if (!fixtures.error.empty()) {
        std::fprintf(stderr, "parser_bench: %s\n", fixtures.error.c_str());
        return 1;
    }
    for (const std::string& symbol : fixtures.symbols) {
        symbolPointers.push_back(symbol.c_str());
    }
    FillSlots(delayedTable);
    FillSlots(rtTable);
    if (!SidesAgree()) {
        std::fprintf(stderr, "parser_bench: the parsers and Gumbo disagree on %s\n",
                     fixtures.folder.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
