#pragma once

// Reading what a quote grid shows: its cells rendered as the screen shows them, and the colour
// of a cell's text.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <map>
#include <utility>

#include "ui/QuoteGrid.h"
#include "ui/QuoteGridModel.h"

namespace testsupport {

// A cell text of two full blocks gives solid ink, so its colour is one exact pixel.
inline const QString kInk = QStringLiteral("\u2588\u2588");
// The standard palette's rise and fall as the light rows show them: the standard green and red made
// just dark enough to read at 4.5:1 on the grey rows (red on white is only 4.0:1), and black.
inline const QColor kGreen(0, 108, 0);
inline const QColor kRed(186, 0, 0);
inline const QColor kBlack(0, 0, 0);

// Renders the grid's cells as the screen shows them (the widths settle at the first paint).
inline QImage Render(ui::QuoteGrid& grid) {
    grid.viewport()->grab();
    return grid.viewport()->grab().toImage();
}

inline QRect CellRect(ui::QuoteGrid& grid, int column, int row) {
    return grid.visualRect(grid.model()->index(row, column));
}

inline QImage CellImage(ui::QuoteGrid& grid, int column, int row) {
    return Render(grid).copy(CellRect(grid, column, row));
}

// A point inside the ink of a cell's text drawn at the given left offset.
inline QColor Ink(const QImage& image, ui::QuoteGrid& grid, int column, int row, int textLeft) {
    const QRect cell = CellRect(grid, column, row);
    return image.pixelColor(cell.left() + textLeft + 3, cell.center().y());
}

// Cell texts a test writes into a quote grid for as long as it lives, shown in place of the
// grid's own rows (the cells it does not write are blank); colours, staleness and sort figures
// stay those of the grid's own rows, the window's tables.
class WrittenCells : public ui::GridRows {
  public:
    explicit WrittenCells(ui::QuoteGrid& grid) : grid_(grid), own_(grid.Rows()) {
        grid_.SetRows(this);
    }
    ~WrittenCells() override { grid_.SetRows(own_); }
    WrittenCells(const WrittenCells&) = delete;
    WrittenCells& operator=(const WrittenCells&) = delete;

    // Writes the cell and repaints its row, also when the text stays the same.
    void Set(int column, int row, const QString& text) {
        texts_[{row, column}] = text;
        grid_.RowsChanged(row, row);
    }

    QString Text(int column, int row) const override {
        const auto written = texts_.find({row, column});
        return written == texts_.end() ? QString() : written->second;
    }
    quote::Move MoveOf(int column, int row) const override {
        return own_ != nullptr ? own_->MoveOf(column, row) : quote::Move::Plain;
    }
    bool Stale(int row) const override { return own_ != nullptr && own_->Stale(row); }
    QVariant SortKey(int column, int row) const override {
        return own_ != nullptr ? own_->SortKey(column, row) : QVariant();
    }
    const quote::GridColumns& Columns() const override {
        return own_ != nullptr ? own_->Columns() : quote::kQt1Columns;
    }

  private:
    ui::QuoteGrid& grid_;
    const ui::GridRows* own_;
    std::map<std::pair<int, int>, QString> texts_;
};

}  // namespace testsupport
