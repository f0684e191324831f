// A quote grid on its own: the rows a load adds reach the view with no further call, and the
// user's keys and clicks act on the rows the grid holds even before the view has caught up.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "support/TestSupport.h"
#include "ui/QuoteGrid.h"

using ui::QuoteGrid;

namespace {

constexpr int kRowHeight = 16;
constexpr int kVisibleRows = 10;

// A row's symbol and time; the symbol's text must outlive the call that writes it.
std::array<QuoteGrid::CellText, 2> Cells(const std::string& symbol) {
    return {{{0, symbol.c_str(), static_cast<int>(symbol.size())}, {1, "4:00pm", 6}}};
}

class QuoteGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid_.resize(400, kRowHeight * kVisibleRows + 2 * grid_.frameWidth());
        grid_.show();
        testsupport::SpinEvents(30);
    }

    // Runs the event loop until the view shows every row the grid holds.
    void WaitForViewToCatchUp() {
        ASSERT_TRUE(
            testsupport::WaitFor([&] { return grid_.model()->rowCount() == grid_.RowCount(); }));
    }

    // Every row the view shows is also the grid's row, with the grid's current row current.
    void ExpectViewCaughtUp() {
        EXPECT_EQ(grid_.model()->rowCount(), grid_.RowCount());
        EXPECT_EQ(grid_.currentIndex().row(), grid_.Row());
        const QRect current = grid_.visualRect(grid_.currentIndex());
        EXPECT_TRUE(grid_.viewport()->rect().contains(current)) << "current row out of sight";
    }

    QuoteGrid grid_{1, kRowHeight};
};

TEST_F(QuoteGridTest, RowsAddedByALoadReachTheViewOnTheirOwn) {
    QSignalSpy clicks(&grid_, &QuoteGrid::click);
    for (int i = 0; i < 50; ++i) {
        grid_.AddRow(Cells("S" + std::to_string(i)));
    }
    // The grid itself is current at once: its rows, cells and current row, one click per row.
    EXPECT_EQ(grid_.RowCount(), 51);
    EXPECT_EQ(grid_.Row(), 50);
    EXPECT_EQ(grid_.Cell(0, 49), "S49");
    EXPECT_EQ(grid_.Cell(0, 50), QString());
    EXPECT_EQ(clicks.count(), 50);

    WaitForViewToCatchUp();
    ExpectViewCaughtUp();
    EXPECT_EQ(grid_.model()->index(49, 0).data().toString(), "S49");
}

TEST_F(QuoteGridTest, KeysAndClicksActOnTheRowsTheGridHolds) {
    for (int i = 0; i < 30; ++i) {
        grid_.AddRow(Cells("S" + std::to_string(i)));
    }
    // No event has run: the view has not caught up, yet Up moves from the grid's current row.
    QTest::keyClick(&grid_, Qt::Key_Up);
    EXPECT_EQ(grid_.Row(), 29);
    ExpectViewCaughtUp();

    for (int i = 30; i < 60; ++i) {
        grid_.AddRow(Cells("S" + std::to_string(i)));
    }
    // A click on the top visible row picks the row shown there once the rows have arrived.
    QSignalSpy clicks(&grid_, &QuoteGrid::click);
    QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, QPoint(10, kRowHeight / 2));
    EXPECT_EQ(grid_.Row(), grid_.rowAt(kRowHeight / 2));
    EXPECT_GT(grid_.Row(), 29);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(QuoteGridTest, RowsRewrittenByAReloadArePaintedAgain) {
    grid_.SetRowCount(kVisibleRows + 5);
    for (int row = 0; row < grid_.RowCount(); ++row) {
        grid_.SetRowTexts(row, Cells("OLD"));
    }
    grid_.SetRow(0);
    std::map<int, QString> lastPainted;  // row -> the symbol its latest paint showed
    grid_.SetDrawCell([&](QPainter&, int column, int row, const QRect&) {
        if (column == 0) {
            lastPainted[row] = grid_.Cell(0, row);
        }
    });
    grid_.viewport()->repaint();
    ASSERT_EQ(lastPainted[3], "OLD");

    // A second load writes over the rows shown from the first, from the top.
    for (int i = 0; i < 5; ++i) {
        grid_.AddRow(Cells("NEW" + std::to_string(i)));
    }
    WaitForViewToCatchUp();
    ExpectViewCaughtUp();
    testsupport::WaitFor([&] { return lastPainted[4] == "NEW4"; });  // the paint that follows
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(lastPainted[row], QString("NEW%1").arg(row)) << "row " << row;
    }
    EXPECT_EQ(lastPainted[5], "OLD");
}

}  // namespace
