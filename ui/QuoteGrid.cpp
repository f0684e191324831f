#include "ui/QuoteGrid.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace ui {

QuoteGrid::QuoteGrid(int rows, int defaultRowHeight, QWidget* parent)
    : QTableView(parent), model_(new QuoteGridModel(this)) {
    setModel(model_);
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
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &QuoteGrid::CurrentMoved);
    catchUpTimer_.setSingleShot(true);
    catchUpTimer_.setTimerType(Qt::PreciseTimer);
    connect(&catchUpTimer_, &QTimer::timeout, this, &QuoteGrid::CatchUpView);
    sinceCaughtUp_.start();
}

void QuoteGrid::SetDrawCell(DrawCell draw) {
    draw_ = std::move(draw);
}

QString QuoteGrid::TipOf(int column, int row, const QRect& rect) const {
    return tip_ ? tip_(column, row, rect) : QString();
}

void QuoteGrid::SetRowCount(int rows) {
    CatchUpView();
    // Taking away the current row moves the view's current cell up, which reports a click.
    model_->Resize(rows < 1 ? 1 : rows);
    if (!currentIndex().isValid()) {
        setCurrentIndex(model_->index(0, 0));
    }
}

void QuoteGrid::SetDefaultRowHeight(int pixels) {
    verticalHeader()->setDefaultSectionSize(pixels);
}

int QuoteGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void QuoteGrid::SetRow(int row) {
    CatchUpView();
    if (row < 0 || row >= RowCount()) {
        return;
    }
    setCurrentIndex(model_->index(row, CurrentColumn()));
}

int QuoteGrid::CurrentColumn() const {
    return currentIndex().column() < 0 ? 0 : currentIndex().column();
}

void QuoteGrid::SetRows(const GridRows* rows) {
    CatchUpView();
    const int current = row_;
    model_->SetRows(rows);
    // A reset forgets the view's current cell.
    showingRow_ = true;
    setCurrentIndex(model_->index(current, 0));
    showingRow_ = false;
}

void QuoteGrid::AddRows(int first, int count) {
    if (first < 0 || count <= 0) {
        return;
    }
    const int end = first + count;
    const int announced = model_->AnnouncedRows();
    if (first < announced) {
        changedFirst_ = changedFirst_ < 0 ? first : std::min(changedFirst_, first);
        changedLast_ = std::max(changedLast_, std::min(end, announced) - 1);
    }
    model_->StoreRowsUpTo(end + 1);
    model_->FillTo(end);
    if (row_ != end) {
        row_ = end;
        clickPending_ = true;
    }
    behind_ = true;
    ScheduleCatchUp();
}

void QuoteGrid::RowsChanged(int first, int last) {
    CatchUpView();
    first = std::max(first, 0);
    last = std::min(last, RowCount() - 1);
    if (first > last) {
        return;
    }
    model_->FillTo(last + 1);
    if (first == last) {
        // Cell by cell: a view repaints only a changed cell, but the whole view for a range.
        for (int column = 0; column < kColumnCount; ++column) {
            model_->AnnounceChangedCell(column, first);
        }
    } else {
        model_->AnnounceChangedRows(first, last);
    }
}

void QuoteGrid::BlankRows(int rows) {
    SetRowCount(rows);
    model_->Blank();
    model_->AnnounceChangedRows(0, RowCount() - 1);
    const bool moved = row_ != 0;
    SetRow(0);
    if (!moved) {
        emit click();  // the current row shows blank now
    }
}

void QuoteGrid::ScheduleCatchUp() {
    if (catchUpTimer_.isActive()) {
        return;
    }
    const qint64 waited = sinceCaughtUp_.elapsed();
    catchUpTimer_.start(waited >= kViewCatchUpMs ? 0 : static_cast<int>(kViewCatchUpMs - waited));
}

void QuoteGrid::CatchUpView() {
    if (!behind_) {
        return;
    }
    behind_ = false;
    catchUpTimer_.stop();
    model_->AnnounceStoredRows();
    model_->AnnounceChangedRows(changedFirst_, changedLast_);
    changedFirst_ = -1;
    changedLast_ = -1;
    ShowCurrentRow();
    sinceCaughtUp_.restart();
    if (clickPending_) {
        clickPending_ = false;
        emit click();
    }
}

void QuoteGrid::ShowFirstRow() {
    CatchUpView();
    scrollToTop();
}

void QuoteGrid::ShowCurrentRow() {
    showingRow_ = true;
    setCurrentIndex(model_->index(row_, CurrentColumn()));
    showingRow_ = false;
}

void QuoteGrid::SetColumnWidthIfChanged(int column, int width) {
    if (columnWidth(column) != width) {
        setColumnWidth(column, width);
    }
}

// Whatever the user does to the grid meets the rows the grid holds, not the view's older picture.
void QuoteGrid::CatchUpOnInput(const QEvent* event) {
    if (!behind_) {
        return;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::FocusIn:
        case QEvent::ContextMenu:
        case QEvent::Resize:
        case QEvent::Show:
            CatchUpView();
            break;
        default:
            break;
    }
}

bool QuoteGrid::event(QEvent* event) {
    CatchUpOnInput(event);
    return QTableView::event(event);
}

bool QuoteGrid::viewportEvent(QEvent* event) {
    CatchUpOnInput(event);
    return QTableView::viewportEvent(event);
}

void QuoteGrid::mousePressEvent(QMouseEvent* event) {
    inMousePress_ = true;
    clickReported_ = false;
    QTableView::mousePressEvent(event);
    inMousePress_ = false;
    // A click on the current row moves nothing but is still a click.
    if (!clickReported_ && event->button() == Qt::LeftButton &&
        indexAt(event->position().toPoint()).isValid()) {
        emit click();
    }
}

void QuoteGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (focusFrame_) {
        viewport()->update();  // the frame spans the whole row
    }
}

void QuoteGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    if (focusFrame_) {
        viewport()->update();
    }
}

void QuoteGrid::CurrentMoved(const QModelIndex& current, const QModelIndex& previous) {
    if (showingRow_) {
        return;  // the view catches up with row_, which reported its click when it moved
    }
    const int row = current.isValid() ? current.row() : -1;
    row_ = row < 0 ? 0 : row;
    if (row == (previous.isValid() ? previous.row() : -1)) {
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
        if (index.column() == QuoteGrid::kColumnCount - 1) {
            painter->drawLine(cell.topRight(), cell.bottomRight());
        }
    }
}

QSize QuoteCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    return QSize(grid_->columnWidth(index.column()), grid_->rowHeight(index.row()));
}

bool QuoteCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || event->type() != QEvent::ToolTip || !index.isValid()) {
        return false;
    }
    const QString tip = grid_->TipOf(index.column(), index.row(), option.rect);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

}  // namespace ui
