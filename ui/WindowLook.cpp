#include "ui/WindowLook.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace ui {

namespace look {

QFont SansFont(int pixels, bool bold) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont MonoFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void SetTextColour(QWidget* control, const QColor& colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

quote::RowShades RowShadesFor(const QPalette& palette) {
    if (!quote::IsDarkScheme(RgbOf(palette.color(QPalette::Window)),
                             RgbOf(palette.color(QPalette::WindowText)))) {
        return quote::kLightRows;
    }
    return quote::DarkRows(RgbOf(palette.color(QPalette::Base)),
                           RgbOf(palette.color(QPalette::AlternateBase)),
                           RgbOf(palette.color(QPalette::Text)));
}

void MarkReadOnly(QLineEdit* box) {
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
}

QFont MonoFontPixels(int pixels) {
    QFont font = MonoFont();
    font.setPixelSize(pixels);
    return font;
}

}  // namespace look

}  // namespace ui
