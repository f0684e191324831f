// Any page bytes and any symbol list through the delayed page parser, twice in a row as a load
// does (the second parse goes on from where the first left the page position).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "quote/DelayedParser.h"

namespace {

// Accepts every row and checks that it is a terminated text of the row width.
class SilentDelayedView : public quote::DelayedQuoteView {
  public:
    void SetQuoteButtonEnabled(bool) override {}
    void ClearRowStore() override {}
    std::string PortfolioName() override { return {}; }
    void FocusPortfolio() override {}
    void ShowStatus(const char*) override {}
    void AddRowToViews(const quote::QuoteRow& row, std::uint32_t) override {
        if (::strnlen(row.Text, quote::kQuoteRowSize) == quote::kQuoteRowSize) {
            std::abort();
        }
    }
    void ShowCounts(int, int, int) override {}
    void ApplyAutomaticSort() override {}
    void SetGridRowCount(int) override {}
    void LoadEnded(quote::LoadOutcome) override {}
};

quote::QuoteTable table;  // static storage, as in the program

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::ParserInput input =
        fuzzinput::SplitInput(data, size, table.Symbols, table.SymbolLengths);
    int filled = 0;  // slots before the first empty one
    while (filled < input.symbols && !quote::SlotIsEmpty(table.Symbols[filled])) {
        ++filled;
    }
    SilentDelayedView view;
    quote::DelayedParserState state;
    std::int32_t rowsFilled = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool exhausted = quote::ParseQuotePage(state, input.page.get(), input.pageLength, 0,
                                                     table, rowsFilled, nullptr, view);
        // One row per symbol, and the list counts as exhausted exactly when a slot was empty.
        if (rowsFilled != (pass + 1) * filled || exhausted != (filled < 20)) {
            std::abort();
        }
    }
    return 0;
}
