#include "ui/CellFit.h"

#include <QFontMetrics>

namespace ui {

namespace {

qsizetype LengthWithoutTrailingBlanks(const QString& text) {
    qsizetype length = text.size();
    while (length > 0 && text.at(length - 1) == QLatin1Char(' ')) {
        --length;
    }
    return length;
}

}  // namespace

bool CellTextFits(const QFontMetrics& metrics, const QString& text, int room) {
    const qsizetype length = LengthWithoutTrailingBlanks(text);
    return length == 0 || metrics.horizontalAdvance(text.left(length)) <= room;
}

QString ShownCellText(const QFontMetrics& metrics, const QString& text, int room) {
    if (CellTextFits(metrics, text, room)) {
        return text;
    }
    for (qsizetype length = LengthWithoutTrailingBlanks(text) - 1; length > 0; --length) {
        QString start = text.left(length);
        start.truncate(LengthWithoutTrailingBlanks(start));
        if (start.isEmpty()) {
            break;
        }
        const QString shown = start + kEllipsis;
        if (metrics.horizontalAdvance(shown) <= room) {
            return shown;
        }
    }
    return QString(kEllipsis);
}

}  // namespace ui
