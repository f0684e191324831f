/*
 * Decides whether a cell's text fits its column and shortens it when it does not, measuring in the
 * font's pixels and leaving trailing blanks out of account.
 */
#include "ui/CellFit.h"

#include <QFontMetrics>

namespace ui {

namespace {

qsizetype LengthWithoutTrailingBlanks(const QString& text, qsizetype length) {
    while (length > 0 && text.at(length - 1) == QLatin1Char(' ')) {
        --length;
    }
    return length;
}

// The width of the text's first length characters, measured in place (no copy: this runs for
// every painted cell).
int WidthOf(const QFontMetrics& metrics, const QString& text, qsizetype length) {
    return metrics.horizontalAdvance(text, static_cast<int>(length));
}

}  // namespace

bool CellTextFits(const QFontMetrics& metrics, const QString& text, int room) {
    const qsizetype length = LengthWithoutTrailingBlanks(text, text.size());
    return length == 0 || WidthOf(metrics, text, length) <= room;
}

QString ShownCellText(const QFontMetrics& metrics, const QString& text, int room) {
    if (CellTextFits(metrics, text, room)) {
        return text;
    }
    const int ellipsisWidth = metrics.horizontalAdvance(kEllipsis);
    // At least one character goes, as the whole text is known not to fit. "AB CD" is tried as "AB
    // C", then as "AB", the blank being skipped, then as "A".
    qsizetype length = LengthWithoutTrailingBlanks(text, text.size()) - 1;
    for (length = LengthWithoutTrailingBlanks(text, length); length > 0;
         length = LengthWithoutTrailingBlanks(text, length - 1)) {
        if (WidthOf(metrics, text, length) + ellipsisWidth <= room) {
            return text.left(length) + kEllipsis;
        }
    }
    return QString(kEllipsis);
}

}  // namespace ui
