#pragma once

#include <QAbstractItemDelegate>
#include <QElapsedTimer>
#include <QPen>
#include <QString>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <utility>

#include "ui/QuoteGridModel.h"

class QHelpEvent;
class QPainter;
class QRect;

namespace ui {

// A quote grid (QT1, RT1): a table of plain text cells, no headers and no grid lines, whole-row
// selection, a vertical scroll bar only, whose every cell is painted by the window's draw handler.
// The grid always has at least one row and a current row, like the grids the window was drawn
// for, and it reports a "click" for every mouse click and every change of the current row.
//
// The grid shows the rows of its GridRows, the tab's values through the tab's column table; it
// holds no text of its own. Its row count, the rows that show the source's rows and its current
// row live in the grid itself and are always current; the view shows them. A load adds a page of
// rows with AddRows, which leaves the view (and the click of the row that became current) to
// catch up at most once a display frame (or before any input, resize or other change reaches the
// grid), so that thousands of rows cost one insertion, one scroll, one click and one paint per
// frame, not per row.
class QuoteGrid : public QTableView {
    Q_OBJECT

  public:
    static constexpr int kColumnCount = QuoteGridModel::kColumnCount;
    // The longest the view lags behind rows added by AddRows: one frame of a 60 Hz display.
    static constexpr int kViewCatchUpMs = 16;

    // Paints one cell: (painter, column, row, cell rectangle in the viewport).
    using DrawCell = std::function<void(QPainter&, int, int, const QRect&)>;

    QuoteGrid(int rows, int defaultRowHeight, QWidget* parent = nullptr);

    // The rows the grid shows (not owned); none shows blank rows.
    void SetRows(const GridRows* rows);
    const GridRows* Rows() const { return model_->Rows(); }

    void SetDrawCell(DrawCell draw);
    const DrawCell& Draw() const { return draw_; }
    // The tooltip of one cell: (column, row, cell rectangle); an empty text shows none.
    using CellTip = std::function<QString(int, int, const QRect&)>;
    void SetCellTip(CellTip tip) { tip_ = std::move(tip); }
    QString TipOf(int column, int row, const QRect& rect) const;

    int RowCount() const { return model_->ShownRows(); }
    // Sets the number of rows; the grid keeps at least one. Rows taken away come back blank.
    void SetRowCount(int rows);

    void SetDefaultRowHeight(int pixels);
    int DefaultRowHeight() const;

    // The current row (0 while the grid has none yet).
    int Row() const { return row_; }
    // Makes the row current and scrolls it into view; reports a click only when the current row
    // changes. Rows outside the grid are ignored.
    void SetRow(int row);

    // What a cell shows: its text, the colour it takes from its row's quote, its row's staleness.
    QString Cell(int column, int row) const { return model_->Cell(column, row); }
    quote::Move MoveOf(int column, int row) const { return model_->MoveOf(column, row); }
    bool Stale(int row) const { return model_->Stale(row); }

    // One page of a load: rows first..first + count - 1 of the source have arrived. They show
    // (the grid grows to hold them and one row more) and the row after them becomes current; the
    // view, and the click of the new current row, catch up within a frame.
    void AddRows(int first, int count);
    // Rows first..last of the source were rewritten in place (a sort): they show the source's
    // rows and are repainted, also where their text stays the same (the colours follow the
    // quote now in the row). Rows outside the grid are ignored.
    void RowsChanged(int first, int last);
    // The grid shows `rows` blank rows, the first one current (a click), until rows are added or
    // rewritten again.
    void BlankRows(int rows);
    // Brings the view up to date with rows added by AddRows now rather than within the frame.
    void CatchUpView();
    // Scrolls the view back to the first row, the current row staying where it is (after a load,
    // which moved it down page by page).
    void ShowFirstRow();

    // A dotted frame around the current row while the grid has the keyboard focus.
    void SetFocusFrame(bool shown) { focusFrame_ = shown; }
    bool FramesFocusedRow(int row) const { return focusFrame_ && hasFocus() && row == row_; }
    const QPen& FocusPen() const { return focusPen_; }

    // Sets a column's width only when it differs, so that a paint that sets the widths does not
    // ask for another paint.
    void SetColumnWidthIfChanged(int column, int width);

  signals:
    void click();

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void CurrentMoved(const QModelIndex& current, const QModelIndex& previous);
    // The view's current column (0 while it has no current cell).
    int CurrentColumn() const;
    // Moves the view's current cell to the grid's current row, in the current column.
    void ShowCurrentRow();
    void CatchUpOnInput(const QEvent* event);
    void ScheduleCatchUp();

    DrawCell draw_;
    CellTip tip_;
    int row_ = 0;
    // Rows added by AddRows that the view already showed, to repaint on catching up.
    int changedFirst_ = -1;
    int changedLast_ = -1;
    bool behind_ = false;        // the view has not caught up with AddRows
    bool clickPending_ = false;  // AddRows moved the current row: a click on catching up
    bool showingRow_ = false;    // the view's current cell follows row_: no click
    QTimer catchUpTimer_;
    QElapsedTimer sinceCaughtUp_;
    bool focusFrame_ = false;
    QPen focusPen_{Qt::black, 1, Qt::DotLine};
    bool inMousePress_ = false;
    bool clickReported_ = false;
    // Last: making the model sends the grid an event, which reads the state above.
    QuoteGridModel* model_;
};

// Hands every cell paint of a grid to its draw handler; nothing of the default look is drawn.
class QuoteCellDelegate : public QAbstractItemDelegate {
    Q_OBJECT

  public:
    explicit QuoteCellDelegate(QuoteGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The grid's own tooltip of the cell under the pointer, or none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  private:
    QuoteGrid* grid_;
};

}  // namespace ui
