#include "quote/LoadnProcess.h"

#include <algorithm>
#include <memory>

#include "quote/LoadSteps.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "quote/RequestPath.h"

namespace quote {
namespace {

constexpr int kDelayedMaxBatches = kRequestedSlots / kBatchSize;

using platform::TThread;

}  // namespace

LoadnProcess::LoadnProcess(QuoteTable& table, DelayedParserState& parser, DelayedQuoteView& view,
                           QuoteServer server, ExchangeTiming timing)
    : table_(table), parser_(parser), view_(view), server_(std::move(server)), timing_(timing) {}

void LoadnProcess::Execute() {
    const auto buffer = std::make_unique<char[]>(kPageBufferSize);
    PageBuffer page{buffer.get(), 0};
    LoadFiles files;
    if (!OpenLoad(*this, view_, kDelayedCaptureSuffix, table_, files)) {
        return;  // the load has ended and said why
    }
    RowsFilled = 0;

    const ParseBatch parse = [&](int batchIndex, int length, const SourceStatement* statement) {
        bool exhausted = false;
        TThread::Synchronize([&] {
            exhausted = ParseQuotePage(parser_, page.bytes, length, batchIndex, table_, RowsFilled,
                                       files.capture.get(), view_, statement);
            table_.RowsStored = RowsFilled;
        });
        return exhausted;
    };
    const BatchPlan plan{table_.Symbols, kDelayedPathSuffix, kDelayedMaxBatches, true};
    SourceReport report;
    if (!RunBatches(*this, view_, plan, server_, timing_, page, files, parse, report)) {
        return;
    }
    report.quotedRows = QuotedRows(table_);

    // Rows not found, no longer quoted or without a percent change count nowhere.
    const MoveCounts counts = CountMoves(table_.Quotes, table_.RowsStored);
    TThread::Synchronize(
        [&] { view_.ShowCounts(counts.advancers, counts.decliners, counts.unchanged); });
    // The sort and the final texts share the step that enables the button: once the button
    // is enabled the load has no window step left, so a sort or a new load may follow at once.
    // A list cut short (by an empty line, or past the tab's 2,000 symbols) is said, not silent.
    const std::vector<std::string> notes =
        ListNotes({ListEndNote(files.list), DelayedLimitNote(files.list, kRequestedSlots)});
    const std::string status = DoneText(notes);
    EndLoad(
        *this, view_, LoadOutcome::Completed,
        [&] {
            view_.ApplyAutomaticSort();
            view_.ShowStatus(status.c_str());
            view_.SetGridRowCount(std::max(table_.RowsStored, 1));
            view_.ShowListNotes(notes);
        },
        &report);
}

}  // namespace quote
