#include "ui/QuoteGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace ui {

QuoteGrid::QuoteGrid(int rows, int defaultRowHeight, QWidget* parent) : QTableWidget(parent) {
    setColumnCount(kColumnCount);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed sections: the grid's rows keep their height at every window size and a row's
    // position is plain arithmetic, which keeps large loads fast.
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    SetDefaultRowHeight(defaultRowHeight);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new QuoteCellDelegate(this));
    SetRowCount(rows);
    setCurrentCell(0, 0);
    connect(this, &QTableWidget::currentCellChanged, this, &QuoteGrid::CurrentCellMoved);
}

void QuoteGrid::SetDrawCell(DrawCell draw) {
    draw_ = std::move(draw);
}

void QuoteGrid::SetRowCount(int rows) {
    setRowCount(rows < 1 ? 1 : rows);
    if (currentRow() < 0) {
        setCurrentCell(0, 0);
    }
}

void QuoteGrid::SetDefaultRowHeight(int pixels) {
    verticalHeader()->setDefaultSectionSize(pixels);
}

int QuoteGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

int QuoteGrid::Row() const {
    const int row = currentRow();
    return row < 0 ? 0 : row;
}

void QuoteGrid::SetRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    const int column = currentColumn() < 0 ? 0 : currentColumn();
    setCurrentCell(row, column);
}

QString QuoteGrid::Cell(int column, int row) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

void QuoteGrid::SetCell(int column, int row, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        return;
    }
    if (QTableWidgetItem* cell = item(row, column)) {
        if (cell->text() == text) {
            // The model reports no change for the same text, yet the cell's colours follow the
            // quote now in its row (a sort, a load), so every write repaints the cell.
            update(indexFromItem(cell));
        } else {
            cell->setText(text);
        }
    } else {
        setItem(row, column, new QTableWidgetItem(text));
    }
}

void QuoteGrid::SetCellLatin1(int column, int row, const char* text, int length) {
    SetCell(column, row, QString::fromLatin1(text, length));
}

void QuoteGrid::SetColumnWidthIfChanged(int column, int width) {
    if (columnWidth(column) != width) {
        setColumnWidth(column, width);
    }
}

void QuoteGrid::mousePressEvent(QMouseEvent* event) {
    inMousePress_ = true;
    clickReported_ = false;
    QTableWidget::mousePressEvent(event);
    inMousePress_ = false;
    // A click on the current row moves nothing but is still a click.
    if (!clickReported_ && event->button() == Qt::LeftButton &&
        indexAt(event->position().toPoint()).isValid()) {
        emit click();
    }
}

void QuoteGrid::focusInEvent(QFocusEvent* event) {
    QTableWidget::focusInEvent(event);
    if (focusFrame_) {
        viewport()->update();  // the frame spans the whole row
    }
}

void QuoteGrid::focusOutEvent(QFocusEvent* event) {
    QTableWidget::focusOutEvent(event);
    if (focusFrame_) {
        viewport()->update();
    }
}

void QuoteGrid::CurrentCellMoved(int row, int, int previousRow, int) {
    if (row == previousRow) {
        return;
    }
    if (inMousePress_) {
        clickReported_ = true;
    }
    emit click();
}

QuoteCellDelegate::QuoteCellDelegate(QuoteGrid* grid) : QAbstractItemDelegate(grid), grid_(grid) {}

void QuoteCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QuoteGrid::DrawCell& draw = grid_->Draw();
    if (draw) {
        draw(*painter, index.column(), index.row(), option.rect);
    }
    if (grid_->FramesFocusedRow(index.row())) {
        const QRect cell = option.rect.adjusted(0, 0, -1, -1);
        painter->setPen(grid_->FocusPen());
        painter->drawLine(cell.topLeft(), cell.topRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        if (index.column() == 0) {
            painter->drawLine(cell.topLeft(), cell.bottomLeft());
        }
        if (index.column() == grid_->columnCount() - 1) {
            painter->drawLine(cell.topRight(), cell.bottomRight());
        }
    }
}

QSize QuoteCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return QSize(grid_->columnWidth(index.column()), grid_->rowHeight(index.row()));
}

}  // namespace ui
