#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

namespace ui {

// The cells of a quote grid: every row the grid holds, and how many of them its view was told
// of. Rows are added to the store at once and announced to the view later, in one insertion for
// all of them, so that a load adds a row without a trip through the view.
class QuoteGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kColumnCount = 7;
    using RowCells = std::array<QString, kColumnCount>;

    explicit QuoteGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The store: every row, announced or not.
    int StoredRows() const { return static_cast<int>(rows_.size()); }
    const QString& Cell(int column, int row) const;
    RowCells& MutableRow(int row) { return rows_[static_cast<size_t>(row)]; }
    // Adds a blank row to the store only; AnnounceStoredRows tells the view.
    void StoreBlankRow() { rows_.emplace_back(); }

    // Rows the view knows of.
    int AnnouncedRows() const { return announced_; }
    // Tells the view of the rows stored since the last announcement.
    void AnnounceStoredRows();
    // Sets the number of rows, announced at once (after any stored rows not announced yet).
    void Resize(int rows);
    // Tells the view that cells of rows first..last changed.
    void AnnounceChangedRows(int first, int last);
    void AnnounceChangedCell(int column, int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    std::vector<RowCells> rows_;
    int announced_ = 0;
};

}  // namespace ui
