// Menu sorts asked for on the window thread while a delayed load runs on its worker: refused
// while the load runs, and once it has ended they sort the rows it stored. Run
// under ThreadSanitizer by scripts/sanitize.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/Collation.h"
#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "platform/WorkerThread.h"
#include "sort/SortAandR.h"
#include "support/FaultLoads.h"
#include "support/QuoteSiteProcess.h"

namespace {

using testsupport::Tab;
using testsupport::TabLoad;

using testsupport::kQuickTiming;

// A sort view over a delayed load: the load runs while "Get Quotes" is disabled.
class LoadSortView : public sort::SortedQuotesView {
  public:
    explicit LoadSortView(const TabLoad& load) : load_(load) {}
    void ClearRowStore() override { lines = 0; }
    void AppendRowLine(const quote::QuoteRow&, std::uint32_t) override { ++lines; }
    void WriteGridRow(int, const quote::QuoteRow&) override {}
    void RepaintGridNow() override {}
    void FocusMainWindow() override {}
    bool DelayedLoadRunning() override { return !load_.delayedView().buttonEnabled; }
    int lines = 0;

  private:
    const TabLoad& load_;
};

TEST(SortLoadConcurrency, MenuSortsDuringALoadAreRefusedAndAfterItSortTheRows) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir dir;
    const int startsBefore = platform::SocketLayerStartCount();
    std::string portfolio;
    // 2000 symbols, a hundred batches: long enough for sorts to be asked for during the load
    // however fast the machine.
    constexpr int kRounds = 80;
    for (int round = 0; round < kRounds; ++round) {
        portfolio += testsupport::kListedPortfolio;
    }
    dir.write("many.txt", portfolio);
    std::atomic<int> refusals{0};
    platform::SetMessageHandler([&](const platform::MessageRequest& request) {
        if (request.text == sort::kSortRefusedText) {
            ++refusals;
        }
        return platform::MessageAnswer::Ok;
    });

    TabLoad load(Tab::Delayed, dir.file("many.txt"), {"127.0.0.1", site.port()}, kQuickTiming);
    LoadSortView view(load);
    int asked = 0;
    while (!load.ended()) {
        sort::RunMenuSort(
            asked % 2 == 0 ? sort::SortCommand::Alphabetically : sort::SortCommand::ByChange,
            load.delayedTable(), view);
        ++asked;
        testsupport::SpinEvents(20);
    }
    ASSERT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
    EXPECT_GT(asked, 0);
    EXPECT_GT(refusals.load(), 0) << "no sort was asked for while the load ran";
    EXPECT_EQ(load.record().outcome, quote::LoadOutcome::Completed);
    EXPECT_EQ(load.delayedTable().RowsStored, kRounds * testsupport::kListedSymbols);

    const int refusedBefore = refusals.load();
    sort::RunMenuSort(sort::SortCommand::Alphabetically, load.delayedTable(), view);
    platform::SetMessageHandler({});
    EXPECT_EQ(refusals.load(), refusedBefore);
    EXPECT_EQ(view.lines, kRounds * testsupport::kListedSymbols);
    const quote::QuoteTable& table = load.delayedTable();
    for (int row = 1; row < table.RowsStored; ++row) {
        EXPECT_LE(platform::CompareTextIgnoreCase(table.Symbols[row - 1], table.Symbols[row]), 0)
            << "rows " << row - 1 << " and " << row << " out of order";
    }
    EXPECT_EQ(platform::SocketLayerStartCount(), startsBefore);
}

}  // namespace
