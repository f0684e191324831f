#pragma once

#include <QString>

class QFontMetrics;

// Whether a grid cell's text fits its column, and what the cell shows when it does not: a number
// is never cut silently, it ends in an ellipsis and the whole text is the cell's tooltip.
namespace ui {

inline constexpr QChar kEllipsis{0x2026};

// True when the text, its trailing blanks aside, fits in room pixels.
bool CellTextFits(const QFontMetrics& metrics, const QString& text, int room);

// The text when it fits; else the longest start of it that fits in room pixels together with one
// ellipsis character (blanks before the ellipsis dropped), or the ellipsis alone.
QString ShownCellText(const QFontMetrics& metrics, const QString& text, int room);

}  // namespace ui
