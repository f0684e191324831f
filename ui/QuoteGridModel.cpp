#include "ui/QuoteGridModel.h"

namespace ui {

const QString& QuoteGridModel::Cell(int column, int row) const {
    static const QString kNone;
    if (row < 0 || row >= StoredRows() || column < 0 || column >= kColumnCount) {
        return kNone;
    }
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void QuoteGridModel::AnnounceStoredRows() {
    const int stored = StoredRows();
    if (stored <= announced_) {
        return;
    }
    beginInsertRows(QModelIndex(), announced_, stored - 1);
    announced_ = stored;
    endInsertRows();
}

void QuoteGridModel::Resize(int rows) {
    AnnounceStoredRows();
    if (rows > announced_) {
        beginInsertRows(QModelIndex(), announced_, rows - 1);
        rows_.resize(static_cast<size_t>(rows));
        announced_ = rows;
        endInsertRows();
    } else if (rows < announced_) {
        beginRemoveRows(QModelIndex(), rows, announced_ - 1);
        rows_.resize(static_cast<size_t>(rows));
        announced_ = rows;
        endRemoveRows();
    }
}

void QuoteGridModel::AnnounceChangedRows(int first, int last) {
    if (last >= announced_) {
        last = announced_ - 1;
    }
    if (first < 0 || first > last) {
        return;
    }
    emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
}

void QuoteGridModel::AnnounceChangedCell(int column, int row) {
    if (row < 0 || row >= announced_) {
        return;
    }
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell);
}

int QuoteGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_;
}

int QuoteGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant QuoteGridModel::data(const QModelIndex& index, int role) const {
    // The cells are painted by the window's draw handler; the text is here for accessibility.
    if (role != Qt::DisplayRole || !index.isValid()) {
        return QVariant();
    }
    return Cell(index.column(), index.row());
}

Qt::ItemFlags QuoteGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace ui
