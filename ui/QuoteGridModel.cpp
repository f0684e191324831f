#include "ui/QuoteGridModel.h"

#include <algorithm>

namespace ui {

void QuoteGridModel::SetRows(const GridRows* rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

QString QuoteGridModel::Cell(int column, int row) const {
    return Filled(column, row) ? rows_->Text(column, row) : QString();
}

quote::Move QuoteGridModel::MoveOf(int column, int row) const {
    return Filled(column, row) ? rows_->MoveOf(column, row) : quote::Move::Plain;
}

bool QuoteGridModel::Stale(int row) const {
    return Filled(0, row) && rows_->Stale(row);
}

void QuoteGridModel::FillTo(int rows) {
    filled_ = std::max(filled_, std::min(rows, shown_));
}

void QuoteGridModel::StoreRowsUpTo(int rows) {
    shown_ = std::max(shown_, rows);
}

void QuoteGridModel::AnnounceStoredRows() {
    if (shown_ <= announced_) {
        return;
    }
    beginInsertRows(QModelIndex(), announced_, shown_ - 1);
    announced_ = shown_;
    endInsertRows();
}

void QuoteGridModel::Resize(int rows) {
    AnnounceStoredRows();
    if (rows > announced_) {
        beginInsertRows(QModelIndex(), announced_, rows - 1);
        shown_ = rows;
        announced_ = rows;
        endInsertRows();
    } else if (rows < announced_) {
        beginRemoveRows(QModelIndex(), rows, announced_ - 1);
        shown_ = rows;
        filled_ = std::min(filled_, rows);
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
    // The cells are painted by the window's draw handler, which asks the grid; the roles are
    // here for accessibility and for whatever else reads the model.
    if (!index.isValid()) {
        return QVariant();
    }
    const int column = index.column();
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole:
            return Cell(column, row);
        case Qt::TextAlignmentRole:
            if (rows_ != nullptr) {
                const bool right =
                    rows_->Columns()[static_cast<size_t>(column)].align == quote::CellAlign::Right;
                return QVariant::fromValue(Qt::AlignVCenter |
                                           (right ? Qt::AlignRight : Qt::AlignLeft));
            }
            return QVariant();
        case kMoveRole:
            return static_cast<int>(MoveOf(column, row));
        case kStaleRole:
            return Stale(row);
        case kSortRole:
            return Filled(column, row) ? rows_->SortKey(column, row) : QVariant();
        default:
            return QVariant();
    }
}

QVariant QuoteGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || rows_ == nullptr ||
        section < 0 || section >= kColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromLatin1(rows_->Columns()[static_cast<size_t>(section)].header);
}

Qt::ItemFlags QuoteGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace ui
