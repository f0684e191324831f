// The quote grids as they paint: each grid is rendered offscreen and the pixels of a few cells
// are read back. Cell texts of full blocks give solid ink, so a text colour is one exact pixel.

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/WorkerThread.h"
#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"
#include "sort/SortAandR.h"
#include "support/TestSupport.h"
#include "tests/quote/QuoteValues.h"
#include "tests/ui/GridImages.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteGridModel.h"
#include "ui/QuoteTabViews.h"
#include "ui/RowTextStore.h"
#include "ui/Tickform.h"
#include "ui/WindowLook.h"

using testsupport::CellRect;
using testsupport::Ink;
using testsupport::kBlack;
using testsupport::kGreen;
using testsupport::kInk;
using testsupport::kRed;
using testsupport::Render;
using testsupport::WrittenCells;
using ui::QuoteGrid;
using ui::RowTextStore;
using ui::SortView;
using ui::TFormQuote;

namespace {

// These are the fills the checks expect behind the text: white for even rows counted from 0, grey
// for odd ones, and yellow for the current row while a find marks it.
const QColor kWhite(255, 255, 255);
const QColor kGrey(212, 212, 212);
const QColor kYellow(255, 255, 0);

// Each test gets a session and a shown form of its own, so table values and cell texts do not
// carry over. A test writes the session's tables and the grid's cells, renders, and reads pixels
// back. An image is a snapshot: after a change to the current row, the search text or an
// indicator, the grid must be rendered again before the next check.
class GridPaintTest : public ::testing::Test {
  protected:
    // The form is built on a reference to the session, so the session comes first. The events are
    // spun so that showing the window and its first layout are done before a test asks for cell
    // positions.
    void SetUp() override {
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<TFormQuote>(*session_);
        form_->show();
        testsupport::SpinEvents(20);
    }

    // A point of the cell that its (short) text does not reach.
    static QColor Background(const QImage& image, QuoteGrid& grid, int column, int row) {
        // QRect::right() is the last pixel inside the cell, so a cell from x 0 with a width of 60
        // is read at x 58, at half its height. A text that fills the cell would cover that point.
        const QRect cell = CellRect(grid, column, row);
        return image.pixelColor(cell.right() - 1, cell.center().y());
    }

    static std::vector<int> Widths(const QuoteGrid& grid) {
        std::vector<int> widths;
        for (int column = 0; column < grid.model()->columnCount(); ++column) {
            widths.push_back(grid.columnWidth(column));
        }
        return widths;
    }

    // Members are destroyed in reverse order, so the form goes before the session it refers to.
    // Keep this order.
    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<TFormQuote> form_;
};

TEST_F(GridPaintTest, Qt1ShadesRowsAndColoursTextByPercentChange) {
    QuoteGrid& grid = *form_->QT1;
    WrittenCells cells(grid);
    const float changes[] = {1.5f, -2.0f, 0.0f, -0.01f};
    for (int row = 0; row < 4; ++row) {
        session_->QuoteTbl.Quotes[row] = testsupport::QuoteWithPercent(changes[row]);
        for (int column : {0, 6}) {
            cells.Set(column, row, kInk);
        }
    }
    const QImage image = Render(grid);
    const QColor expected[] = {kGreen, kRed, kGreen, kRed};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Ink(image, grid, 0, row, 4), expected[row]);
        EXPECT_EQ(Ink(image, grid, 6, row, 4), expected[row]) << "every column of the row";
        EXPECT_EQ(Background(image, grid, 6, row), row % 2 == 0 ? kWhite : kGrey);
    }
    // The current row shows no selection colour of its own.
    grid.SetRow(3);
    EXPECT_EQ(Background(Render(grid), grid, 2, 3), kGrey);
}

TEST_F(GridPaintTest, Qt1TextStartsFourPixelsInAndIsClippedToItsCell) {
    QuoteGrid& grid = *form_->QT1;
    WrittenCells cells(grid);
    session_->QuoteTbl.Quotes[1] = testsupport::QuoteWithPercent(0.0f);
    cells.Set(0, 1, kInk);
    cells.Set(3, 1, kInk + kInk + kInk);  // far wider than the 10-pixel gap column
    const QImage image = Render(grid);
    const QRect first = CellRect(grid, 0, 1);
    EXPECT_EQ(image.pixelColor(first.left() + 2, first.center().y()), kGrey);
    EXPECT_EQ(image.pixelColor(first.left() + 5, first.center().y()), kGreen);
    const QRect next = CellRect(grid, 4, 1);
    for (int x = next.left(); x < next.left() + 3; ++x) {
        EXPECT_EQ(image.pixelColor(x, next.center().y()), kGrey) << "x " << x;
    }
}

TEST_F(GridPaintTest, FindMarkPaintsTheCurrentRowYellowWhileAFindRuns) {
    QuoteGrid& grid = *form_->QT1;
    WrittenCells cells(grid);
    cells.Set(0, 0, QStringLiteral("IBM    "));
    form_->Button2->setEnabled(false);
    grid.SetRow(5);
    QImage image = Render(grid);
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(Background(image, grid, column, 5), kYellow) << "column " << column;
    }
    EXPECT_EQ(Background(image, grid, 0, 4), kWhite);
    EXPECT_EQ(Background(image, grid, 0, 6), kWhite);

    // Row 0 is marked only when its symbol begins with the search text, in any case.
    grid.SetRow(0);
    struct Case {
        const char* search;
        QColor background;
    };
    const Case cases[] = {
        {"ib", kYellow},  {"IBM", kYellow},      {"iBm    ", kYellow},
        {"ms", kWhite},   {"IBM     x", kWhite},  // longer than the cell text
        {"IBMX", kWhite},
    };
    for (const Case& c : cases) {
        form_->Edit2->setText(QString::fromLatin1(c.search));
        EXPECT_EQ(Background(Render(grid), grid, 3, 0), c.background) << c.search;
    }

    form_->Edit2->setText(QStringLiteral("ib"));
    form_->Button2->setEnabled(true);
    EXPECT_EQ(Background(Render(grid), grid, 3, 0), kWhite) << "no find, no mark";
}

TEST_F(GridPaintTest, Rt1ColoursOnlyTheChangeColumnsByTheirIndicators) {
    form_->PgC1->setCurrentWidget(form_->RealTime);
    QuoteGrid& grid = *form_->RT1;
    WrittenCells cells(grid);
    const float change[] = {-100.0f, -1.0f, 1.0f, 0.0f};
    const float afterHours[] = {1.0f, -100.0f, -1.0f, -50.0f};
    for (int row = 0; row < 4; ++row) {
        session_->RtQuoteTbl.Quotes[row] =
            testsupport::QuoteWithDirections(change[row], afterHours[row]);
        for (int column = 0; column < 7; ++column) {
            cells.Set(column, row, kInk);
        }
    }
    const QImage image = Render(grid);
    const QColor changeColour[] = {kBlack, kRed, kGreen, kBlack};
    const QColor afterHoursColour[] = {kGreen, kBlack, kRed, kBlack};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Ink(image, grid, 3, row, 2), changeColour[row]);
        EXPECT_EQ(Ink(image, grid, 4, row, 2), afterHoursColour[row]);
        for (int column : {0, 1, 2, 5, 6}) {
            EXPECT_EQ(Ink(image, grid, column, row, 2), kBlack) << "column " << column;
        }
        EXPECT_EQ(Background(image, grid, 5, row), row % 2 == 0 ? kWhite : kGrey);
    }
    const QRect cell = CellRect(grid, 0, 1);
    EXPECT_EQ(image.pixelColor(cell.left(), cell.center().y()), kGrey) << "text 2 pixels in";
}

TEST_F(GridPaintTest, Rt1FramesItsCurrentRowOnlyWhileFocused) {
    form_->PgC1->setCurrentWidget(form_->RealTime);
    // A widget has the focus only while its window is the active one, so without this the setFocus
    // below would not make hasFocus true.
    QApplication::setActiveWindow(form_.get());
    QuoteGrid& grid = *form_->RT1;
    grid.SetRow(2);
    // Counts black pixels along the top line of a cell in column 5, where this test writes no
    // text, so dark pixels there belong to a frame. Callers ask only for more than zero, which
    // lets a dotted line pass as well as a solid one.
    auto framePixels = [&grid](const QImage& image, int row) {
        const QRect cell = CellRect(grid, 5, row);
        int dark = 0;
        for (int x = cell.left(); x < cell.right(); ++x) {
            dark += image.pixelColor(x, cell.top()) == kBlack ? 1 : 0;
        }
        return dark;
    };
    grid.setFocus();
    // Stops here when the focus did not arrive, since a missing frame would then say nothing about
    // the painting.
    ASSERT_TRUE(grid.hasFocus());
    QImage image = Render(grid);
    EXPECT_GT(framePixels(image, 2), 0);
    EXPECT_EQ(framePixels(image, 3), 0);

    // Row 2 stays current while the focus moves to another widget of the form, so the focus alone
    // decides whether the frame is drawn.
    form_->Portfolio1->setFocus();
    EXPECT_EQ(framePixels(Render(grid), 2), 0);
    EXPECT_FALSE(form_->QT1->FramesFocusedRow(form_->QT1->Row())) << "QT1 draws no frame";
}

// Widths are set during painting, so each grid is rendered before its widths are read and the
// image itself is dropped. The columns share the width in fixed proportions: QT1's add up to 569
// pixels at first and 451 when reduced, so 60 becomes 48 and 125 becomes 99.
TEST_F(GridPaintTest, ColumnWidthsFollowTheGridWidthAtTheNextPaint) {
    Render(*form_->QT1);
    EXPECT_EQ(Widths(*form_->QT1), (std::vector<int>{60, 101, 91, 10, 95, 87, 125}));
    form_->PgC1->setCurrentWidget(form_->RealTime);
    Render(*form_->RT1);
    EXPECT_EQ(Widths(*form_->RT1), (std::vector<int>{51, 83, 69, 112, 112, 69, 69}));

    form_->PgC1->setCurrentWidget(form_->Quotes);
    form_->Reduced1Click();
    // The widths expected below hold for this grid width only, so a different one ends the test
    // here.
    ASSERT_EQ(form_->QT1->width(), 469);
    Render(*form_->QT1);
    EXPECT_EQ(Widths(*form_->QT1), (std::vector<int>{48, 80, 72, 8, 75, 69, 99}));
}

// A delayed row of fixed-width fields, each text written from its field's first column.
quote::QuoteRow DelayedRow(std::initializer_list<std::pair<int, const char*>> fields) {
    quote::QuoteRow row;
    // The constant is the index of the last text column, hence the one added to get a count. The
    // terminator goes in separately, at the end of the array.
    std::memset(row.Text, ' ', quote::kQuoteRowLastColumn + 1);
    row.Text[quote::kQuoteRowSize - 1] = '\0';
    for (const auto& [column, text] : fields) {
        // Copies the characters without their terminator, so the blanks after a short text stay
        // and the row remains one string. A field must end inside the row, and where two overlap
        // the later one wins.
        std::memcpy(row.Text + column, text, std::strlen(text));
    }
    return row;
}

// The same for a real-time row: the text fills kRtRowLength characters and the terminator follows
// right after them.
quote::RtQuoteRow RtRow(std::initializer_list<std::pair<int, const char*>> fields) {
    quote::RtQuoteRow row;
    std::memset(row.Text, ' ', quote::kRtRowLength);
    row.Text[quote::kRtRowLength] = '\0';
    for (const auto& [column, text] : fields) {
        std::memcpy(row.Text + column, text, std::strlen(text));
    }
    return row;
}

// The texts are returned with their blanks, so a comparison also checks where each slice starts
// and ends.
std::vector<std::string> Cells(const QuoteGrid& grid, int row) {
    std::vector<std::string> cells;
    for (int column = 0; column < QuoteGrid::kColumnCount; ++column) {
        cells.push_back(grid.Cell(column, row).toStdString());
    }
    return cells;
}

// A figure that runs past its cell's slice of the row text grows the cell to its last character
// (BRK.A's change, its real-time trade and changes); the cell to its right then starts with
// blanks where the grown cell shows the figure. Rows whose figures fit keep their slices; a
// real-time row whose page gave no figures shows its symbol and "N/A" only. The grids read the
// cells out of the tables' rows as a page of a load reaches them.
TEST_F(GridPaintTest, CellsHoldWholeFiguresAndRowsThatFitKeepTheirSlices) {
    quote::QuoteTable& table = session_->QuoteTbl;
    table.Rows[0] = DelayedRow({{0, "BRK.A"},
                                {8, "4:01pm"},
                                {15, "ET"},
                                {21, "583694.48"},
                                {35, "-"},
                                {36, "12915.00"},
                                {45, "-2.16%"},
                                {55, "1,234"}});
    table.Rows[1] = DelayedRow({{0, "IBM"},
                                {8, "4:01pm"},
                                {15, "ET"},
                                {21, "182.45"},
                                {35, "+"},
                                {36, "1.20"},
                                {45, "+0.66%"},
                                {55, "3,456,789"}});
    ui::DelayedTabView delayed(*form_);
    delayed.ShowRows(table, 0, 2);
    EXPECT_EQ(Cells(*form_->QT1, 0),
              (std::vector<std::string>{"BRK.A  ", " 4:01pm ET", " 583694.48  ", "", "   -12915.00",
                                        "  -2.16%  ", " 1,234        "}));
    EXPECT_EQ(Cells(*form_->QT1, 1),
              (std::vector<std::string>{"IBM    ", " 4:01pm ET", " 182.45     ", "", "   +1.20  ",
                                        "  +0.66%  ", " 3,456,789    "}));

    quote::RtQuoteTable& rt = session_->RtQuoteTbl;
    rt.Rows[0] = RtRow({{0, "BRK.A"},
                        {10, "11:08am ET"},
                        {22, "583694.48"},
                        {35, "+"},
                        {36, "12915.00 (2.16%)"},
                        {53, "-"},
                        {54, "12345.67 (2.01%)"},
                        {70, "583690.00"},
                        {81, "583699.00"}});
    rt.Rows[1] = RtRow({{0, "IBM"},
                        {10, "11:08am ET"},
                        {22, "182.45"},
                        {35, "+"},
                        {36, "1.20 (0.66%)"},
                        {54, "N/A"},
                        {70, "182.40"},
                        {81, "182.50"}});
    rt.Rows[2] = RtRow({{0, "ZZZZ"}, {10, "11:08am ET"}, {22, "0.00"}});
    rt.Quotes[0] = testsupport::QuoteWithDirections(1.0, -1.0);
    rt.Quotes[1] = testsupport::QuoteWithDirections(1.0, -100.0);
    rt.Quotes[2] = testsupport::QuoteWithDirections(-100.0, -100.0);
    ui::RtTabView realTime(*form_);
    realTime.ShowRows(rt, 0, 3);
    EXPECT_EQ(
        Cells(*form_->RT1, 0),
        (std::vector<std::string>{"BRK.A    ", " 11:08am ET ", "  583694.48", " +12915.00 (2.16%)",
                                  " -12345.67 (2.01%)", " 583690.00  ", " 583699.00  "}));
    EXPECT_EQ(Cells(*form_->RT1, 1),
              (std::vector<std::string>{"IBM      ", " 11:08am ET ", "  182.45  ", " +1.20 (0.66%)",
                                        "  N/A         ", " 182.40     ", " 182.50     "}));
    EXPECT_EQ(Cells(*form_->RT1, 2),
              (std::vector<std::string>{"ZZZZ     ", "     N/A", "", "", "", "", ""}));
}

// The grid's model reads its roles through the column table: the header, the colour each cell
// takes from its row's quote, the exact figure a column sorts by; a row not found has neither a
// colour nor a figure.
TEST_F(GridPaintTest, TheModelGivesEachColumnItsHeaderColourAndSortFigure) {
    quote::QuoteTable& table = session_->QuoteTbl;
    table.Rows[0] = DelayedRow({{0, "IBM"}, {21, "224.90"}, {35, "-"}, {36, "2.29"}});
    table.Quotes[0] =
        testsupport::DelayedQuote("IBM", "3:59pm", "224.90", "-", "2.29", "1.03", "100");
    table.Rows[1] = DelayedRow({{0, "ZZZZ"}, {8, "symbol not found"}});
    table.Quotes[1] = testsupport::NotFoundDelayedQuote("ZZZZ");
    ui::DelayedTabView(*form_).ShowRows(table, 0, 2);
    const QAbstractItemModel& model = *form_->QT1->model();
    const int move = ui::QuoteGridModel::kMoveRole;
    const int sortBy = ui::QuoteGridModel::kSortRole;
    EXPECT_EQ(model.headerData(5, Qt::Horizontal).toString(), "%Change");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "") << "the gap column";
    EXPECT_EQ(model.index(0, 1).data(move).toInt(), static_cast<int>(quote::Move::Fall));
    EXPECT_EQ(model.index(0, 0).data(sortBy).toString(), "IBM");
    EXPECT_EQ(model.index(0, 2).data(sortBy).toDouble(), 224.90);
    EXPECT_EQ(model.index(0, 5).data(sortBy).toDouble(), -1.03);
    EXPECT_FALSE(model.index(0, 1).data(sortBy).isValid()) << "the time sorts by nothing";
    EXPECT_EQ(model.index(1, 4).data(move).toInt(), static_cast<int>(quote::Move::Plain));
    EXPECT_FALSE(model.index(1, 2).data(sortBy).isValid());
    EXPECT_FALSE(model.index(2, 2).data(sortBy).isValid()) << "a row the load has not reached";
}

// What a cut cell should show: the longest start of its text (less trailing blanks) that fits
// together with the ellipsis.
QString CutText(const QFontMetrics& metrics, QString text, int room) {
    // One character goes before the first measurement, so the caller must pass a text already
    // known to be too wide. The text gets shorter with each round, so the first start that fits is
    // also the longest.
    while (!text.isEmpty()) {
        text.chop(1);
        // Blanks at the cut are dropped too, so the ellipsis directly follows a visible character.
        while (text.endsWith(QLatin1Char(' '))) {
            text.chop(1);
        }
        if (!text.isEmpty() && metrics.horizontalAdvance(text + QChar(0x2026)) <= room) {
            return text + QChar(0x2026);
        }
    }
    // Not even one character fits beside the ellipsis, so it stands alone.
    return QString(QChar(0x2026));
}

// A cell whose text does not fit its column at the window's size ends in one ellipsis character
// and has its whole text as its tooltip; a cell that fits is drawn whole and has none.
TEST_F(GridPaintTest, ATextTooWideForItsCellEndsInAnEllipsisWithTheWholeTextAsTooltip) {
    form_->PgC1->setCurrentWidget(form_->RealTime);
    form_->Reduced1Click();
    QuoteGrid& grid = *form_->RT1;
    WrittenCells cells(grid);
    const QString wide = QStringLiteral(" +12915.00 (2.16%)");
    const QString narrow = QStringLiteral(" +1.20 (0.66%");
    cells.Set(3, 0, wide);
    cells.Set(3, 1, narrow);
    Render(grid);
    const QRect cell = CellRect(grid, 3, 0);
    QFont font = ui::look::MonoFont();
    font.setPointSize(8);
    constexpr int kTextLeft = 2;
    const QFontMetrics metrics(font, grid.viewport());
    ASSERT_GT(metrics.horizontalAdvance(wide), cell.width() - kTextLeft) << "the test needs a cut";
    ASSERT_LE(metrics.horizontalAdvance(narrow), cell.width() - kTextLeft);

    // The cut cell is painted as its start and the ellipsis would be (row 2 has row 0's shading).
    const QString cut = CutText(metrics, wide, cell.width() - kTextLeft);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    cells.Set(3, 2, cut);
    const QImage image = Render(grid);
    EXPECT_EQ(image.copy(CellRect(grid, 3, 0)), image.copy(CellRect(grid, 3, 2)));

    EXPECT_EQ(grid.TipOf(3, 0, cell).toStdString(), "+12915.00 (2.16%)");
    EXPECT_TRUE(grid.TipOf(3, 1, CellRect(grid, 3, 1)).isEmpty());

    // Hovering shows it, as the user sees it.
    const QPoint over = cell.center();
    QHelpEvent hover(QEvent::ToolTip, over, grid.viewport()->mapToGlobal(over));
    QApplication::sendEvent(grid.viewport(), &hover);
    EXPECT_EQ(QToolTip::text().toStdString(), "+12915.00 (2.16%)");
}

TEST_F(GridPaintTest, ARepaintDrawsEachVisibleCellOnceAndAsksForNoOther) {
    QuoteGrid& grid = *form_->QT1;
    // The first paint sets the column widths, and the spun events let any paint that follows from
    // it finish. Without this the count below could include those paints.
    Render(grid);
    testsupport::SpinEvents(30);
    int calls = 0;
    // The grid's own drawing function is copied before it is replaced, so the wrapper can count a
    // call and still paint the cell.
    const QuoteGrid::DrawCell draw = grid.Draw();
    grid.SetDrawCell([&](QPainter& painter, int column, int row, const QRect& rect) {
        ++calls;
        draw(painter, column, row, rect);
    });

    // Unlike update(), repaint() paints before it returns, so the count is complete on the next
    // line.
    grid.viewport()->repaint();
    const int height = grid.viewport()->height();
    // rowAt gives -1 below the last row. When the rows end above the bottom edge, the grid's last
    // row is taken instead.
    const int lastRow = grid.rowAt(height - 1) < 0 ? grid.RowCount() - 1 : grid.rowAt(height - 1);
    int columns = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
        // A column counts as visible when its left edge lies within the viewport, even if the rest
        // is cut off.
        columns += grid.columnViewportPosition(column) < grid.viewport()->width() ? 1 : 0;
    }
    // With rows 0 to 9 and seven columns in view this would be 70 calls. A cell drawn twice or
    // left out changes the number.
    EXPECT_EQ(calls, (lastRow - grid.rowAt(0) + 1) * columns);

    calls = 0;
    testsupport::SpinEvents(50);
    EXPECT_EQ(calls, 0) << "setting unchanged widths must not schedule another paint";
}

TEST_F(GridPaintTest, AnAutomaticSortPaintsEachVisibleRowAsItIsWrittenAndNothingElse) {
    QuoteGrid& grid = *form_->QT1;
    constexpr int kRows = 60;  // more than the grid shows
    quote::QuoteTable& table = session_->QuoteTbl;
    // Row 0 gets S160 and row 59 gets S101. The symbols are all four characters long, so their
    // text order is also their number order, and with an even number of rows none is already in
    // its sorted place.
    for (int row = 0; row < kRows; ++row) {
        // Stored in reverse order, so that the sort rewrites every row.
        const std::string symbol = "S" + std::to_string(100 + kRows - row);
        // The symbol is copied with its terminator. The row text further down takes the characters
        // alone, so its blanks continue up to the row's own end.
        std::memcpy(table.Symbols[row], symbol.c_str(), symbol.size() + 1);
        table.SymbolLengths[row] = static_cast<std::int32_t>(symbol.size());
        std::memset(table.Rows[row].Text, ' ', quote::kQuoteRowSize - 1);
        std::memcpy(table.Rows[row].Text, symbol.c_str(), symbol.size());
        table.Rows[row].Text[quote::kQuoteRowSize - 1] = '\0';
    }
    table.QuoteCount = kRows;
    table.RowsStored = kRows;
    grid.SetRowCount(kRows);
    Render(grid);
    testsupport::SpinEvents(30);
    // A busy machine may not have painted the new rows yet: paint them now, so that every draw
    // recorded below is the sort's own.
    grid.viewport()->repaint();
    // The row under the bottom pixel counts even when partly cut off. With no row there the result
    // is 0, which the first check below catches.
    const int visibleRows = grid.rowAt(grid.viewport()->height() - 1) + 1;
    ASSERT_GT(visibleRows, 5);
    // Some rows must lie out of view, or the test could not tell that hidden rows are not painted.
    ASSERT_LT(visibleRows, kRows);

    // Each draw call records its row and the text the row shows at that moment.
    std::vector<std::pair<int, QString>> draws;
    const QuoteGrid::DrawCell draw = grid.Draw();
    grid.SetDrawCell([&](QPainter& painter, int column, int row, const QRect& rect) {
        draws.emplace_back(row, grid.Cell(0, row));
        draw(painter, column, row, rect);
    });
    SortView view(*form_);
    // The sort runs on this thread and no events are spun after it, so the recorded draws are
    // those made during the call itself.
    sort::AutomaticSortBySymbol(table, view);

    int columns = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
        columns += grid.columnViewportPosition(column) < grid.viewport()->width() ? 1 : 0;
    }
    ASSERT_EQ(static_cast<int>(draws.size()), visibleRows * columns);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        // Draws come row by row. With seven columns, draws 0 to 6 belong to row 0 and 7 to 13 to
        // row 1, so this checks the order as well as the number.
        const int row = static_cast<int>(i) / columns;
        EXPECT_EQ(draws[i].first, row);
        EXPECT_EQ(draws[i].second.trimmed(), QString("S%1").arg(101 + row)) << "already sorted";
    }
}

// What the screen shows of a grid: the window's backing store as last painted, not a fresh
// render, so a cell that was never repainted shows its old pixels.
QImage OnScreen(QuoteGrid& grid) {
    // The viewport's place in the window is cut out of the shot, so rectangles from CellRect,
    // which are relative to the viewport, can be used on the result.
    QWidget* window = grid.window();
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    return shot.copy(QRect(grid.viewport()->mapTo(window, QPoint(0, 0)), grid.viewport()->size()));
}

// Pixels of a cell in the rise colour and in the fall colour (the text is anti-aliased).
std::pair<int, int> RiseAndFallPixels(const QImage& image, const QRect& cell) {
    // White, grey and black have equal red and green and count as neither. The margins still catch
    // blended edge pixels: (255, 128, 128) has 127 more red than green and counts as a fall.
    int rise = 0;
    int fall = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            rise += c.green() > c.red() + 40 ? 1 : 0;
            fall += c.red() > c.green() + 60 ? 1 : 0;
        }
    }
    return {rise, fall};
}

TEST_F(GridPaintTest, EveryCellWriteRepaintsTheCellAlsoWithTheSameText) {
    QuoteGrid& grid = *form_->QT1;
    quote::QuoteTable& table = session_->QuoteTbl;
    const char* symbols[] = {"RISE", "FALL"};
    const float changes[] = {2.0f, -2.0f};
    SortView writer(*form_);
    for (int row = 0; row < 2; ++row) {
        std::snprintf(table.Symbols[row], quote::kSlotSize, "%s", symbols[row]);
        table.SymbolLengths[row] = 4;
        std::snprintf(table.Rows[row].Text, quote::kQuoteRowSize, "%-7s%-72s", symbols[row],
                      "4:00pm ET");
        table.Quotes[row] = testsupport::QuoteWithPercent(changes[row]);
        writer.WriteGridRow(row, table.Rows[row]);
    }
    table.QuoteCount = 2;
    table.RowsStored = 2;
    grid.SetRowCount(2);
    testsupport::SpinEvents(50);
    auto timeInk = [&grid](int row) {
        return RiseAndFallPixels(OnScreen(grid), CellRect(grid, 1, row));
    };
    ASSERT_GT(timeInk(0).first, 0);
    ASSERT_EQ(timeInk(0).second, 0);

    // Both rows show the same time text; after the sort the falling row is first, and its
    // time cell, whose text did not change, must be red on the screen.
    form_->byChange1->trigger();
    ASSERT_TRUE(testsupport::WaitFor([&grid] { return grid.Cell(0, 0).trimmed() == "FALL"; }));
    ASSERT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
    testsupport::SpinEvents(50);
    EXPECT_EQ(grid.Cell(1, 0), grid.Cell(1, 1));
    EXPECT_GT(timeInk(0).second, 0) << "falling row";
    EXPECT_EQ(timeInk(0).first, 0) << "falling row shows the rising colour of the row before";
    EXPECT_GT(timeInk(1).first, 0) << "rising row";
    EXPECT_EQ(timeInk(1).second, 0) << "rising row shows the falling colour of the row before";

    // The real-time grid: a reload that writes the same change text under a new indicator.
    form_->PgC1->setCurrentWidget(form_->RealTime);
    QuoteGrid& rt = *form_->RT1;
    WrittenCells rtCells(rt);
    session_->RtQuoteTbl.Quotes[0] = testsupport::QuoteWithDirections(1.0, 0.0);
    rtCells.Set(3, 0, QStringLiteral("+0.50"));
    testsupport::SpinEvents(50);
    ASSERT_GT(RiseAndFallPixels(OnScreen(rt), CellRect(rt, 3, 0)).first, 0);
    session_->RtQuoteTbl.Quotes[0] = testsupport::QuoteWithDirections(-1.0, 0.0);
    rtCells.Set(3, 0, QStringLiteral("+0.50"));
    testsupport::SpinEvents(50);
    const auto [rise, fall] = RiseAndFallPixels(OnScreen(rt), CellRect(rt, 3, 0));
    EXPECT_GT(fall, 0);
    EXPECT_EQ(rise, 0);
}

TEST_F(GridPaintTest, ClicksAndRowChangesCopyTheSymbolCellToEdit1) {
    form_->PgC1->setCurrentWidget(form_->RealTime);
    QuoteGrid& rt = *form_->RT1;
    WrittenCells rtCells(rt);
    for (int row = 0; row < 6; ++row) {
        rtCells.Set(0, row, QStringLiteral("SYM%1     ").arg(row));
    }
    int clicks = 0;
    QObject::connect(&rt, &QuoteGrid::click, [&clicks] { ++clicks; });
    auto press = [&rt](int row) {
        const QPoint at = CellRect(rt, 2, row).center();
        QMouseEvent down(QEvent::MouseButtonPress, at, rt.viewport()->mapToGlobal(at),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rt.viewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, rt.viewport()->mapToGlobal(at),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(rt.viewport(), &up);
    };

    press(4);
    EXPECT_EQ(form_->Edit1->text(), "SYM4     ") << "blanks included";
    EXPECT_EQ(clicks, 1) << "one click, though the current row moved too";

    form_->Edit1->setText("typed");
    press(4);  // the current row again: still a click
    EXPECT_EQ(form_->Edit1->text(), "SYM4     ");
    EXPECT_EQ(clicks, 2);

    form_->Edit1->setText("typed");
    rt.SetRow(4);  // already current: nothing
    EXPECT_EQ(form_->Edit1->text(), "typed");
    rt.SetRow(2);
    EXPECT_EQ(form_->Edit1->text(), "SYM2     ");
    EXPECT_EQ(clicks, 3);

    form_->PgC1->setCurrentWidget(form_->Quotes);
    QuoteGrid& qt = *form_->QT1;
    WrittenCells qtCells(qt);
    qtCells.Set(0, 1, QStringLiteral("MSFT   "));
    qt.setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&qt, &down);
    EXPECT_EQ(qt.Row(), 1);
    EXPECT_EQ(form_->Edit1->text(), "MSFT   ");
}

// The row store is a view of its table's rows: it shows as many as it was told, each as the
// table holds it now, and holds none of its own.
TEST(RowTextStoreTest, LinesStartEvery81CharactersAndFindCanSelectOne) {
    std::vector<std::string> rows(5);
    RowTextStore store([&rows](int j) -> RowTextStore::Line {
        return {rows[static_cast<size_t>(j)], j == 1 ? quote::kColourRed : quote::kColourGreen};
    });
    for (int j = 0; j < 3; ++j) {
        rows[static_cast<size_t>(j)] =
            std::string(1, static_cast<char>('A' + j)) + std::string(78, '.');
    }
    store.ShowLines(3);
    store.ShowLines(2);  // a page never shows fewer rows
    ASSERT_EQ(store.LineCount(), 3);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(store.LineStart(j), 81 * j);
    }
    EXPECT_EQ(store.LineAt(1).colour, quote::kColourRed);

    store.Select(81 * 2, 67);
    EXPECT_EQ(store.SelectionStart(), 162);
    EXPECT_EQ(store.SelectedText(), rows[2].substr(0, 67));
    store.Select(81 - 3, 5);  // across a line break, which counts twice
    EXPECT_EQ(store.SelectedText(), ".\r\nB.");
    store.Select(240, 50);  // past the end: cut at the end
    EXPECT_EQ(store.SelectionLength(), 3);

    rows[1] = "B";  // a sort rewrote the row
    EXPECT_EQ(store.LineStart(2), 81 + 3);
    EXPECT_EQ(store.Text(), rows[0] + "\nB\n" + rows[2]);

    store.Clear();
    EXPECT_EQ(store.LineCount(), 0);
    EXPECT_EQ(store.SelectionLength(), 0);
    EXPECT_EQ(store.Text(), "");
}

}  // namespace
