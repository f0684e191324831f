#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>

#include "quote/Palette.h"

class QLineEdit;
class QPalette;
class QWidget;

namespace ui {

// The fonts and grid measures of the main window, shared by the files that build, size and paint
// it; its colours come from quote/Palette.h.
namespace look {

constexpr int kWindowFontPixels = 11;
constexpr int kHeaderFontPixels = 12;  // the bold column headers

constexpr int kQt1RowHeight = 16;
constexpr int kRt1RowHeight = 12;

inline QColor ColourOf(const quote::RgbColour& colour) {
    return QColor(colour.red, colour.green, colour.blue);
}

inline quote::RgbColour RgbOf(const QColor& colour) {
    return {colour.red(), colour.green(), colour.blue()};
}

// The rows' shades for a desktop palette: white and grey on a light one, the
// palette's own base colours on a dark one.
quote::RowShades RowShadesFor(const QPalette& palette);

// The colour of a label's caption.
void SetTextColour(QWidget* control, const QColor& colour);

// A box the user reads but does not type into: read-only, on the window's own background so that
// it does not look like a box to type into, and out of the Tab order (a click still focuses it,
// to select and copy).
void MarkReadOnly(QLineEdit* box);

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
    QBrush evenRow{ColourOf(quote::kEvenRowColour)};
    QBrush oddRow{ColourOf(quote::kOddRowColour)};
    QBrush foundRow{ColourOf(quote::kFoundRowColour)};
    QPen rise{ColourOf(quote::kStandardPalette.rise.rgb)};  // until the palette is applied
    QPen fall{ColourOf(quote::kStandardPalette.fall.rgb)};
    QPen plain{ColourOf(quote::kPlainColour)};
};

}  // namespace look

}  // namespace ui
