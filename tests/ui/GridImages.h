#pragma once

// Reading what a quote grid shows: its cells rendered as the screen shows them, and the colour
// of a cell's text.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "ui/QuoteGrid.h"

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

}  // namespace testsupport
