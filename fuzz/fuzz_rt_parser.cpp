// Any page bytes and any symbol list through the real-time page parser, twice in a row as a load
// does (the second parse goes on from where the first left the page position).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "quote/RtParser.h"

namespace {

bool ValidIndicator(float value) {
    return value == static_cast<float>(quote::kIndicatorRise) ||
           value == static_cast<float>(quote::kIndicatorFall) ||
           value == static_cast<float>(quote::kIndicatorNoChange) ||
           value == static_cast<float>(quote::kIndicatorNotAvailable);
}

// Accepts every row and checks that it is a terminated text of the row width.
class SilentRtView : public quote::RtQuoteView {
  public:
    void SetQuoteButtonEnabled(bool) override {}
    void ClearRowStore() override {}
    std::string PortfolioName() override { return {}; }
    void FocusPortfolio() override {}
    void ShowStatus(const char*) override {}
    void AddRtRowToViews(const quote::RtQuoteRow& row, std::uint32_t, bool) override {
        if (::strnlen(row.Text, quote::kRtRowLength + 1) == quote::kRtRowLength + 1) {
            std::abort();
        }
    }
    void SetGridRowCount(int) override {}
    void LoadEnded(quote::LoadOutcome) override {}
};

quote::RtQuoteTable table;  // static storage, as in the program

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzinput::ParserInput input =
        fuzzinput::SplitInput(data, size, table.Symbols, table.SymbolLengths);
    int filled = 0;  // slots before the first empty one
    while (filled < input.symbols && !quote::SlotIsEmpty(table.Symbols[filled])) {
        ++filled;
    }
    SilentRtView view;
    quote::RtParserState state;
    std::int32_t rowsFilled = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool exhausted = quote::ParseRtQuotePage(state, input.page.get(), input.pageLength, 0,
                                                       table, rowsFilled, nullptr, view);
        if (rowsFilled != (pass + 1) * filled || exhausted != (filled < 20)) {
            std::abort();
        }
    }
    for (int row = 0; row < rowsFilled; ++row) {
        if (!ValidIndicator(table.ChangeIndicators[row]) ||
            !ValidIndicator(table.AfterHoursIndicators[row])) {
            std::abort();
        }
    }
    return 0;
}
