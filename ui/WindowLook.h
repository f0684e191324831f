#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>

namespace ui {

// The fonts, colours and grid measures of the main window, shared by the files that build,
// size and paint it.
namespace look {

constexpr int kWindowFontPixels = 11;
constexpr int kHeaderFontPixels = 12;  // the bold column headers

constexpr int kQt1RowHeight = 16;
constexpr int kRt1RowHeight = 12;

inline const QColor kEvenRowColour(255, 255, 255);
inline const QColor kOddRowColour(212, 212, 212);
inline const QColor kFoundRowColour(255, 255, 0);
inline const QColor kRiseColour(0, 128, 0);
inline const QColor kFallColour(255, 0, 0);
inline const QColor kPlainColour(0, 0, 0);
inline const QColor kUnchangedLabelColour(0, 0, 255);

// The desktop's sans-serif font at a pixel size.
QFont SansFont(int pixels, bool bold = false);
// The fixed-pitch font of the grids and their cells.
QFont MonoFont();
QFont MonoFontPixels(int pixels);

// Fonts, pens and brushes of the cell painting, made once so that painting a cell allocates
// nothing of its own.
struct CellStyle {
    QFont font;
    QFont staleFont;  // the same in italics, for rows without a quote of today
    int ascent = 0;
    QBrush evenRow{kEvenRowColour};
    QBrush oddRow{kOddRowColour};
    QBrush foundRow{kFoundRowColour};
    QPen rise{kRiseColour};
    QPen fall{kFallColour};
    QPen plain{kPlainColour};
};

}  // namespace look

}  // namespace ui
