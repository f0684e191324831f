// A quote grid on its own: the rows a load adds reach the view with no further call, one click a
// frame at most, and the user's keys and clicks act on the rows the grid holds even before the
// view has caught up.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "support/TestSupport.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteGridModel.h"

using ui::QuoteGrid;

namespace {

constexpr int kRowHeight = 16;
constexpr int kVisibleRows = 10;

// A table of rows: each its symbol and a time.
class SymbolRows : public ui::GridRows {
  public:
    std::vector<QString> symbols;

    // Stores a page's symbols from row `first` on.
    void Store(int first, const QString& prefix, int count) {
        for (int i = 0; i < count; ++i) {
            const size_t row = static_cast<size_t>(first + i);
            if (row >= symbols.size()) {
                symbols.resize(row + 1);
            }
            symbols[row] = prefix + QString::number(first + i);
        }
    }

    QString Text(int column, int row) const override {
        if (row < 0 || row >= static_cast<int>(symbols.size())) {
            return QString();
        }
        return column == 0   ? symbols[static_cast<size_t>(row)]
               : column == 1 ? QStringLiteral("4:00pm")
                             : QString();
    }
    quote::Move MoveOf(int, int) const override { return quote::Move::Plain; }
    bool Stale(int) const override { return false; }
    QVariant SortKey(int, int) const override { return QVariant(); }
    const quote::GridColumns& Columns() const override { return quote::kQt1Columns; }
};

class QuoteGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid_.SetRows(&rows_);
        grid_.resize(400, kRowHeight * kVisibleRows + 2 * grid_.frameWidth());
        grid_.show();
        testsupport::SpinEvents(30);
    }

    // Runs the event loop until the view shows every row the grid holds and its current row.
    void WaitForViewToCatchUp() {
        ASSERT_TRUE(testsupport::WaitFor([&] {
            return grid_.model()->rowCount() == grid_.RowCount() &&
                   grid_.currentIndex().row() == grid_.Row();
        }));
    }

    // Every row the view shows is also the grid's row, with the grid's current row current.
    void ExpectViewCaughtUp() {
        EXPECT_EQ(grid_.model()->rowCount(), grid_.RowCount());
        EXPECT_EQ(grid_.currentIndex().row(), grid_.Row());
        const QRect current = grid_.visualRect(grid_.currentIndex());
        EXPECT_TRUE(grid_.viewport()->rect().contains(current)) << "current row out of sight";
    }

    // Rows first..first + count - 1 of a load: stored in the table, then added to the grid.
    void Load(int first, const QString& prefix, int count) {
        rows_.Store(first, prefix, count);
        grid_.AddRows(first, count);
    }

    SymbolRows rows_;
    QuoteGrid grid_{1, kRowHeight};
};

TEST_F(QuoteGridTest, RowsAddedByALoadReachTheViewOnTheirOwn) {
    QSignalSpy clicks(&grid_, &QuoteGrid::click);
    for (int page = 0; page < 5; ++page) {
        Load(page * 10, "S", 10);
    }
    // The grid itself is current at once: its rows, cells and current row.
    EXPECT_EQ(grid_.RowCount(), 51);
    EXPECT_EQ(grid_.Row(), 50);
    EXPECT_EQ(grid_.Cell(0, 49), "S49");
    EXPECT_EQ(grid_.Cell(0, 50), QString());
    // The click of the row that became current waits for the view: no signal per row or page
    // rewrites what listens to the grid.
    EXPECT_EQ(clicks.count(), 0);

    WaitForViewToCatchUp();
    ExpectViewCaughtUp();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(grid_.model()->index(49, 0).data().toString(), "S49");
}

TEST_F(QuoteGridTest, KeysAndClicksActOnTheRowsTheGridHolds) {
    Load(0, "S", 30);
    // No event has run: the view has not caught up, yet Up moves from the grid's current row.
    QTest::keyClick(&grid_, Qt::Key_Up);
    EXPECT_EQ(grid_.Row(), 29);
    ExpectViewCaughtUp();

    Load(30, "S", 30);
    // A click on the top visible row picks the row shown there once the rows have arrived; the
    // load's own click, caught up before the press, comes first.
    std::vector<int> clickedRows;
    QObject::connect(&grid_, &QuoteGrid::click, [&] { clickedRows.push_back(grid_.Row()); });
    QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, QPoint(10, kRowHeight / 2));
    EXPECT_EQ(grid_.Row(), grid_.rowAt(kRowHeight / 2));
    EXPECT_GT(grid_.Row(), 29);
    EXPECT_EQ(clickedRows, (std::vector<int>{60, grid_.Row()}));
}

TEST_F(QuoteGridTest, RowsRewrittenByAReloadArePaintedAgain) {
    grid_.SetRowCount(kVisibleRows + 5);
    rows_.symbols.assign(kVisibleRows + 5, QStringLiteral("OLD"));
    grid_.RowsChanged(0, grid_.RowCount() - 1);
    grid_.SetRow(0);
    std::map<int, QString> lastPainted;  // row -> the symbol its latest paint showed
    grid_.SetDrawCell([&](QPainter&, int column, int row, const QRect&) {
        if (column == 0) {
            lastPainted[row] = grid_.Cell(0, row);
        }
    });
    grid_.viewport()->repaint();
    ASSERT_EQ(lastPainted[3], "OLD");

    // A second load writes over the rows shown from the first, from the top; the grid grows
    // no further than it has rows to show.
    Load(0, "NEW", 5);
    EXPECT_EQ(grid_.RowCount(), kVisibleRows + 5);
    WaitForViewToCatchUp();
    ExpectViewCaughtUp();
    testsupport::WaitFor([&] { return lastPainted[4] == "NEW4"; });  // the paint that follows
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(lastPainted[row], QString("NEW%1").arg(row)) << "row " << row;
    }
    EXPECT_EQ(lastPainted[5], "OLD");
}

// A portfolio changed: the rows show blank, the first one current, until a load or a sort
// shows the table's rows again; rows taken away come back blank.
TEST_F(QuoteGridTest, BlankedRowsStayBlankUntilRowsAreShownAgain) {
    Load(0, "S", 20);
    grid_.SetRow(7);
    QSignalSpy clicks(&grid_, &QuoteGrid::click);
    grid_.BlankRows(40);
    EXPECT_EQ(grid_.RowCount(), 40);
    EXPECT_EQ(grid_.Row(), 0);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(grid_.Cell(0, 3), QString());
    EXPECT_EQ(grid_.model()->index(3, 0).data().toString(), QString());

    grid_.RowsChanged(0, 4);  // a sort rewrote them
    EXPECT_EQ(grid_.Cell(0, 4), "S4");
    EXPECT_EQ(grid_.Cell(0, 5), QString());

    grid_.SetRowCount(3);
    grid_.SetRowCount(10);
    EXPECT_EQ(grid_.Cell(0, 2), "S2");
    EXPECT_EQ(grid_.Cell(0, 3), QString()) << "a row taken away comes back blank";
}

}  // namespace
