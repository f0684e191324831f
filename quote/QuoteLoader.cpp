#include "quote/QuoteLoader.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "quote/LoadSteps.h"
#include "quote/LoadnProcessRt.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "quote/RequestPath.h"

namespace quote {
// Named, not anonymous: the loader's template steps hold these.
namespace loader_detail {

// A view that keeps the rows a parser shows on the worker, to be handed to the window's view.
template <typename Base>
class RowKeeper : public Base {
  public:
    void SetQuoteButtonEnabled(bool) override {}
    void ClearRowStore() override {}
    std::string PortfolioName() override { return {}; }
    void FocusPortfolio() override {}
    void ShowStatus(const char*) override {}
    void SetGridRowCount(int) override {}
    void LoadEnded(LoadOutcome) override {}
};

// The row texts of one page, in the order the parser made them; their colours and marks are
// the quotes' to say.
class DelayedKeeper : public RowKeeper<DelayedQuoteView> {
  public:
    DelayedKeeper() { rows.reserve(kBatchSize); }
    void AddRowToViews(const QuoteRow& row, std::uint32_t) override { rows.push_back(row); }
    void ShowCounts(int, int, int) override {}
    void ApplyAutomaticSort() override {}
    std::vector<QuoteRow> rows;
};

class RtKeeper : public RowKeeper<RtQuoteView> {
  public:
    RtKeeper() { rows.reserve(kBatchSize); }
    void AddRtRowToViews(const RtQuoteRow& row, std::uint32_t, bool) override {
        rows.push_back(row);
    }
    std::vector<RtQuoteRow> rows;
};

bool ParsePage(DelayedParserState& state, char* page, int length, int batchIndex, QuoteTable& table,
               std::int32_t& rowsFilled, std::FILE* capture, DelayedKeeper& keeper,
               const SourceStatement* statement) {
    return ParseQuotePage(state, page, length, batchIndex, table, rowsFilled, capture, keeper,
                          statement);
}

bool ParsePage(RtParserState& state, char* page, int length, int batchIndex, RtQuoteTable& table,
               std::int32_t& rowsFilled, std::FILE* capture, RtKeeper& keeper,
               const SourceStatement* statement) {
    return ParseRtQuotePage(state, page, length, batchIndex, table, rowsFilled, capture, keeper,
                            statement);
}

// A page's rows and quotes into the tab's table, from the index of its first row, then shown.
template <typename Table, typename Row>
void ShowRows(Table& table, int capacity, auto& view, int first, const std::vector<Row>& rows,
              std::vector<Quote>& quotes) {
    int count = 0;
    for (size_t k = 0; k < rows.size() && k < quotes.size(); ++k) {
        const int index = first + static_cast<int>(k);
        if (index >= capacity) {
            break;
        }
        table.Rows[index] = rows[k];
        table.Quotes[index] = std::move(quotes[k]);
        table.RowsStored = index + 1;
        ++count;
    }
    if (count > 0) {
        view.ShowRows(table, first, count);
    }
}

void ShowRows(QuoteTable& table, DelayedQuoteView& view, int first,
              const std::vector<QuoteRow>& rows, std::vector<Quote>& quotes) {
    ShowRows(table, kTableCapacity, view, first, rows, quotes);
}

void ShowRows(RtQuoteTable& table, RtQuoteView& view, int first,
              const std::vector<RtQuoteRow>& rows, std::vector<Quote>& quotes) {
    ShowRows(table, kRtRowCapacity, view, first, rows, quotes);
}

template <typename Kind>
constexpr bool kDelayed = std::is_same_v<Kind, DelayedLoad>;

}  // namespace loader_detail

using loader_detail::kDelayed;

template <typename Kind>
QuoteLoader<Kind>::QuoteLoader(Table& table, Parser& parser, View& view, QuoteServer server,
                               ExchangeTiming timing)
    : table_(table),
      parser_(parser),
      view_(view),
      server_(std::move(server)),
      timing_(timing),
      own_(new Table) {}  // its slots and counts are set when the portfolio is read

template <typename Kind>
void QuoteLoader<Kind>::Begin() {
    view_.SetQuoteButtonEnabled(false);
    view_.ClearRowStore();
    portfolio_ = view_.PortfolioName();
    parsing_ = parser_;
}

template <typename Kind>
void QuoteLoader<Kind>::Execute() {
    const auto buffer = std::make_unique<char[]>(kPageBufferSize);
    PageBuffer page{buffer.get(), 0};
    LoadFiles files;
    const char* captureSuffix = kDelayed<Kind> ? kDelayedCaptureSuffix : kRtCaptureSuffix;
    if (!OpenLoad(*this, view_, captureSuffix, portfolio_, *own_, table_, files)) {
        return;  // the load has ended and said why
    }
    RowsFilled = 0;

    SourceReport report;
    // Each page is parsed here, its capture lines written here; its rows and quotes go to the
    // window as values, with the parser's search start.
    const ParseBatch parse = [&](int batchIndex, int length, const SourceStatement* statement) {
        std::conditional_t<kDelayed<Kind>, loader_detail::DelayedKeeper, loader_detail::RtKeeper>
            keeper;
        const int first = RowsFilled;
        const bool exhausted =
            loader_detail::ParsePage(parsing_, page.bytes, length, batchIndex, *own_, RowsFilled,
                                     files.capture.get(), keeper, statement);
        own_->RowsStored = RowsFilled;
        // The quotes move to the window; the worker keeps what its end needs of them.
        const int last = std::min<int>(RowsFilled, kTableCapacity);
        std::vector<Quote> quotes;
        quotes.reserve(static_cast<size_t>(std::max(last - first, 0)));  // moved once, not regrown
        const int quotedBefore = quotedRows_;
        for (int row = first; row < last; ++row) {
            Quote& quote = own_->Quotes[row];
            Tally(quote);
            quotes.push_back(std::move(quote));
        }
        if (quotedRows_ > quotedBefore && statement != nullptr &&
            statement->kind != SourceKind::Unknown) {
            AddQuotedPage(report, statement->name);
        }
        own_->Quotes.DropBefore(RowsFilled);
        PostToWindow([this, first, rows = std::move(keeper.rows), quotes = std::move(quotes),
                      searchStart = parsing_]() mutable {
            loader_detail::ShowRows(table_, view_, first, rows, quotes);
            parser_ = searchStart;
        });
        return exhausted;
    };
    const BatchPlan plan{own_->Symbols, kDelayed<Kind> ? kDelayedPathSuffix : kRtPathSuffix,
                         kDelayed<Kind> ? kRequestedSlots / kBatchSize : kRtMaxBatches,
                         kDelayed<Kind>};
    if (!RunBatches(*this, view_, plan, server_, timing_, page, files, parse, report)) {
        return;
    }
    report.quotedRows = quotedRows_;
    NameByQuotedPages(report);
    Finish(files, std::move(report));
}

template <typename Kind>
void QuoteLoader<Kind>::Tally(const Quote& quote) {
    quotedRows_ += quote.state == Quote::State::Found ? 1 : 0;
    if (quote.Counted()) {
        const int sign = quote.percentChange.value->Sign();
        (sign > 0 ? moves_.advancers : sign < 0 ? moves_.decliners : moves_.unchanged) += 1;
    }
}

template <typename Kind>
void QuoteLoader<Kind>::Finish(const LoadFiles& files, SourceReport report) {
    // A list cut short (by an empty line, or past the tab's limit) is said, not silent.
    std::vector<std::string> notes;
    if constexpr (kDelayed<Kind>) {
        notes = ListNotes({ListEndNote(files.list), DelayedLimitNote(files.list, kRequestedSlots)});
        // Rows not found, no longer quoted or without a percent change count nowhere.
        const MoveCounts counts = moves_;
        PostToWindow([this, counts] {
            view_.ShowCounts(counts.advancers, counts.decliners, counts.unchanged);
        });
    } else {
        notes = ListNotes({ListEndNote(files.list), RtLeftOutNote(files.list)});
    }
    // The sort and the final texts share the step that enables the button: once the button
    // is enabled the load has no window step left, so a sort or a new load may follow at once.
    EndLoad(
        *this, view_, LoadOutcome::Completed,
        [this, notes, status = DoneText(notes)] {
            if constexpr (kDelayed<Kind>) {
                view_.ApplyAutomaticSort();
            }
            view_.ShowStatus(status.c_str());
            view_.SetGridRowCount(std::max(table_.RowsStored, 1));
            view_.ShowListNotes(notes);
        },
        &report);
}

template class QuoteLoader<DelayedLoad>;
template class QuoteLoader<RtLoad>;

}  // namespace quote
