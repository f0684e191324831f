#include "ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace ui {

namespace {

// Room for "…" and a letter or two when the label is squeezed.
constexpr int kSmallestLetters = 3;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::SetWholeText(const QString& text) {
    setText(text);
    setToolTip(text);
}

QString ElidedLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * kSmallestLetters,
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    drawFrame(&painter);
    const QString shown = ShownText();
    // A text that fits keeps the label's alignment; a cut one starts at the left, so that its
    // start shows.
    const Qt::Alignment alignment =
        shown == text() ? this->alignment() : (Qt::AlignLeft | Qt::AlignVCenter);
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment), palette(),
                          isEnabled(), shown, foregroundRole());
}

}  // namespace ui
