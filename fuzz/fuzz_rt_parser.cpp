// Any page bytes and any symbol list through the real-time page parser, twice in a row as a load
// does (the second parse goes on from where the first left the page position).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzInput.h"
#include "quote/RtParser.h"

namespace {

// A quote whose row shows figures has the direction of its change; a figure's value is never
// that of a text the row does not show.
bool ConsistentQuote(const quote::Quote& quote) {
    if (quote.HasFigures() && quote.changeDirection == quote::Quote::Direction::NotGiven) {
        return false;
    }
    for (const quote::Figure* figure : {&quote.price, &quote.change, &quote.percentChange,
                                        &quote.afterHours, &quote.bid, &quote.ask}) {
        if (figure->value && figure->text == quote::kFigureTooLong) {
            return false;
        }
    }
    return quote.HasFigures() || (!quote.price.value && !quote.change.value);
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
        if (!ConsistentQuote(table.Quotes[row])) {
            std::abort();
        }
    }
    return 0;
}
