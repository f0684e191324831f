#include "quote/LoadnProcessRt.h"

#include <algorithm>
#include <memory>

#include "quote/LoadSteps.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "quote/RequestPath.h"

namespace quote {

using platform::TThread;

std::string RtLeftOutNote(const PortfolioList& list) {
    constexpr int kShown = kRtMaxBatches * kBatchSize;
    const int leftOut = list.symbols - kShown;
    if (leftOut <= 0) {
        return {};
    }
    return GroupedCount(leftOut) + (leftOut == 1 ? " symbol" : " symbols") +
           " left out: the RealTime tab shows the first " + std::to_string(kShown);
}

LoadnProcessRt::LoadnProcessRt(RtQuoteTable& table, RtParserState& parser, RtQuoteView& view,
                               QuoteServer server, ExchangeTiming timing)
    : table_(table), parser_(parser), view_(view), server_(std::move(server)), timing_(timing) {}

void LoadnProcessRt::Execute() {
    const auto buffer = std::make_unique<char[]>(kPageBufferSize);
    PageBuffer page{buffer.get(), 0};
    LoadFiles files;
    if (!OpenLoad(*this, view_, kRtCaptureSuffix, table_, files)) {
        return;  // the load has ended and said why
    }
    RowsFilled = 0;

    // Parses and shows one page (or an empty one) on the window thread; true when the list is
    // exhausted.
    const ParseBatch parse = [&](int batchIndex, int length, const SourceStatement* statement) {
        bool exhausted = false;
        TThread::Synchronize([&] {
            exhausted = ParseRtQuotePage(parser_, page.bytes, length, batchIndex, table_,
                                         RowsFilled, files.capture.get(), view_, statement);
            table_.RowsStored = RowsFilled;
        });
        return exhausted;
    };
    const BatchPlan plan{table_.Symbols, kRtPathSuffix, kRtMaxBatches, false};
    SourceReport report;
    if (!RunBatches(*this, view_, plan, server_, timing_, page, files, parse, report)) {
        return;
    }
    report.quotedRows = QuotedRows(table_);

    // A list cut short (by an empty line, or past the tab's 60 symbols) is said, not silent.
    const std::vector<std::string> notes =
        ListNotes({ListEndNote(files.list), RtLeftOutNote(files.list)});
    const std::string status = DoneText(notes);
    EndLoad(
        *this, view_, LoadOutcome::Completed,
        [&] {
            view_.ShowStatus(status.c_str());
            view_.SetGridRowCount(std::max(table_.RowsStored, 1));
            view_.ShowListNotes(notes);
        },
        &report);
}

}  // namespace quote
