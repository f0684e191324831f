#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "sort/SortAandR.h"
#include "sort/SortFixture.h"
#include "support/TestSupport.h"

using sorttest::MakeTable;
using sorttest::RecordingView;

namespace {

// Answers every box with OK and keeps what was asked.
class MessageRecorder {
  public:
    MessageRecorder() {
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            return platform::MessageAnswer::Ok;
        });
    }
    ~MessageRecorder() { platform::SetMessageHandler(nullptr); }
    std::vector<platform::MessageRequest> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

  private:
    std::mutex mutex_;
    std::vector<platform::MessageRequest> requests_;
};

std::unique_ptr<quote::QuoteTable> MixedTable() {
    return MakeTable({{"abd", 1.25f}, {"^dji", -0.5f}, {"ABC", -2.5f}, {"ZZ", 0.0f}});
}

// The menu sort runs on the window thread and has ended when it returns.
bool RunToEnd(sort::SortCommand command, quote::QuoteTable& table, RecordingView& view) {
    sort::RunMenuSort(command, table, view);
    return platform::TThread::RunningCount() == 0;
}

}  // namespace

TEST(SortThreadConcurrency, MenuSortsOnTheWindowThread) {
    struct Case {
        sort::SortCommand command;
        std::vector<std::string> order;
        int repaints;
    };
    const Case cases[] = {
        {sort::SortCommand::Alphabetically, {"^dji", "ABC", "abd", "ZZ"}, 4},
        {sort::SortCommand::ByChange, {"ABC", "^dji", "ZZ", "abd"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repaints);
        MessageRecorder messages;
        auto table = MixedTable();
        RecordingView view;
        view.lines.push_back({"old line", 0});
        ASSERT_TRUE(RunToEnd(c.command, *table, view));
        EXPECT_FALSE(view.offWindowThread);
        EXPECT_EQ(view.loadChecks, 1);
        EXPECT_EQ(view.clears, 1);
        EXPECT_EQ(view.focuses, 1);
        EXPECT_EQ(view.repaints, c.repaints);
        EXPECT_EQ(sorttest::SymbolsOf(*table, 4), c.order);
        ASSERT_EQ(view.lines.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(view.lines[static_cast<size_t>(i)].text, std::string(table->Rows[i].Text));
            EXPECT_EQ(view.gridWrites[static_cast<size_t>(i)].first, i);
        }
        EXPECT_TRUE(messages.Requests().empty());
    }
}

TEST(SortThreadConcurrency, RefusedWhileDelayedLoadRuns) {
    for (sort::SortCommand command :
         {sort::SortCommand::Alphabetically, sort::SortCommand::ByChange}) {
        MessageRecorder messages;
        auto table = MixedTable();
        const auto before = std::make_unique<quote::QuoteTable>(*table);
        RecordingView view;
        view.loadRunning = true;
        ASSERT_TRUE(RunToEnd(command, *table, view));

        const auto requests = messages.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].caption, "Sort");
        EXPECT_EQ(requests[0].text, "Sort functions are not available until all quotes are loaded");
        EXPECT_EQ(requests[0].buttons, platform::MessageButtons::Ok);
        EXPECT_EQ(std::memcmp(before->Symbols, table->Symbols, sizeof table->Symbols), 0);
        EXPECT_EQ(std::memcmp(before->Rows, table->Rows, sizeof table->Rows), 0);
        for (int i = 0; i < table->RowsStored; ++i) {
            EXPECT_EQ(sorttest::PctOf(*before, i), sorttest::PctOf(*table, i)) << i;
        }
        EXPECT_FALSE(view.offWindowThread);
        EXPECT_EQ(view.clears + view.focuses + view.repaints, 0);
        EXPECT_TRUE(view.lines.empty());
        EXPECT_TRUE(view.gridWrites.empty());
    }
}

TEST(AutomaticSort, KeepTheFocusAndRepaintEachRow) {
    auto table = MixedTable();
    RecordingView byName;
    sort::AutomaticSortBySymbol(*table, byName);
    EXPECT_EQ(sorttest::SymbolsOf(*table, 4),
              (std::vector<std::string>{"^dji", "ABC", "abd", "ZZ"}));
    RecordingView byChange;
    sort::AutomaticSortByChange(*table, byChange);
    EXPECT_EQ(sorttest::SymbolsOf(*table, 4),
              (std::vector<std::string>{"ABC", "^dji", "ZZ", "abd"}));
    for (const RecordingView* view : {&byName, &byChange}) {
        EXPECT_EQ(view->clears, 1);
        EXPECT_EQ(view->focuses, 0);
        EXPECT_EQ(view->repaints, 4);
        EXPECT_EQ(view->lines.size(), 4u);
    }
}
