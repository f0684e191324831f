#pragma once

#include <QAbstractItemDelegate>
#include <QPen>
#include <QString>
#include <QTableWidget>

#include <functional>

class QPainter;
class QRect;

namespace ui {

// A quote grid (QT1, RT1): a table of plain text cells, no headers and no grid lines, whole-row
// selection, a vertical scroll bar only, whose every cell is painted by the window's draw handler.
// The grid always has at least one row and a current row, like the grids the window was drawn
// for, and it reports a "click" for every mouse click and every change of the current row.
class QuoteGrid : public QTableWidget {
    Q_OBJECT

  public:
    static constexpr int kColumnCount = 7;

    // Paints one cell: (painter, column, row, cell rectangle in the viewport).
    using DrawCell = std::function<void(QPainter&, int, int, const QRect&)>;

    QuoteGrid(int rows, int defaultRowHeight, QWidget* parent = nullptr);

    void SetDrawCell(DrawCell draw);
    const DrawCell& Draw() const { return draw_; }

    int RowCount() const { return rowCount(); }
    // Sets the number of rows; the grid keeps at least one.
    void SetRowCount(int rows);

    void SetDefaultRowHeight(int pixels);
    int DefaultRowHeight() const;

    // The current row (0 while the grid has none yet).
    int Row() const;
    // Makes the row current and scrolls it into view; reports a click only when the current row
    // changes. Rows outside the grid are ignored.
    void SetRow(int row);

    QString Cell(int column, int row) const;
    // Writes the cell and repaints it, also when the text stays the same.
    void SetCell(int column, int row, const QString& text);
    // Writes length characters of a row text (Latin-1) into the cell; rows outside are ignored.
    void SetCellLatin1(int column, int row, const char* text, int length);

    // A dotted frame around the current row while the grid has the keyboard focus.
    void SetFocusFrame(bool shown) { focusFrame_ = shown; }
    bool FramesFocusedRow(int row) const {
        return focusFrame_ && hasFocus() && row == currentRow();
    }
    const QPen& FocusPen() const { return focusPen_; }

    // Sets a column's width only when it differs, so that a paint that sets the widths does not
    // ask for another paint.
    void SetColumnWidthIfChanged(int column, int width);

  signals:
    void click();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void CurrentCellMoved(int row, int column, int previousRow, int previousColumn);
    QTableWidgetItem* ItemForWrite(int column, int row);

    DrawCell draw_;
    bool focusFrame_ = false;
    QPen focusPen_{Qt::black, 1, Qt::DotLine};
    bool inMousePress_ = false;
    bool clickReported_ = false;
};

// Hands every cell paint of a grid to its draw handler; nothing of the default look is drawn.
class QuoteCellDelegate : public QAbstractItemDelegate {
    Q_OBJECT

  public:
    explicit QuoteCellDelegate(QuoteGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    QuoteGrid* grid_;
};

}  // namespace ui
