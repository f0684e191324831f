#pragma once

#include <QAbstractItemDelegate>
#include <QElapsedTimer>
#include <QPen>
#include <QString>
#include <QTableView>
#include <QTimer>

#include <functional>
#include <span>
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
// The grid's rows, cells and current row live in the grid itself and are always current; the
// view shows them. A load adds its rows with AddRow, which leaves the view to catch up at most
// once a display frame (or before any input, resize or other change reaches the grid), so
// that thousands of rows cost one insertion, one scroll and one paint per frame, not per row.
class QuoteGrid : public QTableView {
    Q_OBJECT

  public:
    static constexpr int kColumnCount = QuoteGridModel::kColumnCount;
    // The longest the view lags behind rows added by AddRow: one frame of a 60 Hz display.
    static constexpr int kViewCatchUpMs = 16;
    // The text of one cell of a row: length characters (Latin-1) for a column.
    struct CellText {
        int column;
        const char* text;
        int length;
    };

    // Paints one cell: (painter, column, row, cell rectangle in the viewport).
    using DrawCell = std::function<void(QPainter&, int, int, const QRect&)>;

    QuoteGrid(int rows, int defaultRowHeight, QWidget* parent = nullptr);

    void SetDrawCell(DrawCell draw);
    const DrawCell& Draw() const { return draw_; }
    // The tooltip of one cell: (column, row, cell rectangle); an empty text shows none.
    using CellTip = std::function<QString(int, int, const QRect&)>;
    void SetCellTip(CellTip tip) { tip_ = std::move(tip); }
    QString TipOf(int column, int row, const QRect& rect) const;

    int RowCount() const { return model_->StoredRows(); }
    // Sets the number of rows; the grid keeps at least one.
    void SetRowCount(int rows);

    void SetDefaultRowHeight(int pixels);
    int DefaultRowHeight() const;

    // The current row (0 while the grid has none yet).
    int Row() const { return row_; }
    // Makes the row current and scrolls it into view; reports a click only when the current row
    // changes. Rows outside the grid are ignored.
    void SetRow(int row);

    QString Cell(int column, int row) const { return model_->Cell(column, row); }
    // Writes the cell and repaints it, also when the text stays the same.
    void SetCell(int column, int row, const QString& text);
    // Writes length characters of a row text (Latin-1) into the cell; rows outside are ignored.
    void SetCellLatin1(int column, int row, const char* text, int length);
    // Writes cells of a row and repaints them; the row's other cells keep their text.
    void SetRowTexts(int row, std::span<const CellText> texts);

    // One step of a load: adds a blank row at the end, writes the cells into the current row (its
    // other cells keep their text) and makes the next row current (a click, as SetRow). The view
    // catches up within a frame.
    void AddRow(std::span<const CellText> texts);
    // Brings the view up to date with rows added by AddRow now rather than within the frame.
    void CatchUpView();
    // Scrolls the view back to the first row, the current row staying where it is (after a load,
    // which moved it down row by row).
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
    void WriteTexts(int row, std::span<const CellText> texts);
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
    // Rows written by AddRow that the view already showed, to repaint on catching up.
    int changedFirst_ = -1;
    int changedLast_ = -1;
    bool behind_ = false;      // the view has not caught up with AddRow
    bool showingRow_ = false;  // the view's current cell follows row_: no click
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
