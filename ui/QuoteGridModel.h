#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "quote/GridColumns.h"
#include "quote/Quote.h"

namespace ui {

// The rows a quote grid shows, read from a tab's values through its column table: each cell's
// text, the colour it takes from its row's quote, its row's staleness and its sort figure.
// Reading a row the source does not hold gives a blank one.
class GridRows {
  public:
    virtual ~GridRows() = default;
    virtual QString Text(int column, int row) const = 0;
    virtual quote::Move MoveOf(int column, int row) const = 0;
    virtual bool Stale(int row) const = 0;
    virtual QVariant SortKey(int column, int row) const = 0;
    virtual const quote::GridColumns& Columns() const = 0;
};

// A quote grid's model: a view of its GridRows, which hold the texts. It knows how many rows
// the grid shows and how many of them show the source's rows (the others are blank: the rows a
// load has not reached yet, the rows blanked when a portfolio changes), and how many the view
// was told of: rows are added at once and announced to the view later, in one insertion for all
// of them, so that a load adds a page of rows without a trip through the view. The model holds
// no text of its own, so it never grows past the rows shown.
class QuoteGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kColumnCount = quote::kGridColumnCount;
    // The row's move (a quote::Move as an int) and staleness, and a sort figure (a double, or
    // the symbol's text; none sorts first).
    static constexpr int kMoveRole = Qt::UserRole;
    static constexpr int kStaleRole = Qt::UserRole + 1;
    static constexpr int kSortRole = Qt::UserRole + 2;

    explicit QuoteGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetRows(const GridRows* rows);
    const GridRows* Rows() const { return rows_; }

    // Rows the grid shows, announced or not.
    int ShownRows() const { return shown_; }
    // Rows 0 to FilledRows() - 1 show the source's rows; the rest are blank.
    int FilledRows() const { return filled_; }
    QString Cell(int column, int row) const;
    quote::Move MoveOf(int column, int row) const;
    bool Stale(int row) const;

    // Shows the source's rows up to `rows` (at most the rows shown); stored only, for
    // AnnounceStoredRows to tell the view.
    void FillTo(int rows);
    // Adds blank rows up to `rows` to the store only; AnnounceStoredRows tells the view.
    void StoreRowsUpTo(int rows);
    // Blanks every row.
    void Blank() { filled_ = 0; }

    // Rows the view knows of.
    int AnnouncedRows() const { return announced_; }
    // Tells the view of the rows stored since the last announcement.
    void AnnounceStoredRows();
    // Sets the number of rows, announced at once (after any stored rows not announced yet).
    // Rows taken away are blank when they come back.
    void Resize(int rows);
    // Tells the view that cells of rows first..last changed.
    void AnnounceChangedRows(int first, int last);
    void AnnounceChangedCell(int column, int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    bool Filled(int column, int row) const {
        return rows_ != nullptr && row >= 0 && row < filled_ && column >= 0 &&
               column < kColumnCount;
    }

    const GridRows* rows_ = nullptr;
    int shown_ = 0;
    int filled_ = 0;
    int announced_ = 0;
};

}  // namespace ui
