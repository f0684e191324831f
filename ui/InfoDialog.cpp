#include "ui/InfoDialog.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTextEdit>

namespace ui {

namespace {

constexpr qreal kTextPointSize = 8;

constexpr Qt::WindowFlags kInfoWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

}  // namespace

InfoDialog::InfoDialog(QWidget* parent, const char* caption, QSize clientSize)
    : QDialog(parent, kInfoWindowFlags) {
    setWindowTitle(QString::fromLatin1(caption));
    setFixedSize(clientSize);
    // The size is fixed from here on, so the window can be centred before its contents exist.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void InfoDialog::FormActivate() {
    if (isMinimized()) {
        raise();
    }
}

bool InfoDialog::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QDialog::event(event);
}

QFrame* InfoDialog::NewTopLine() {
    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setGeometry(rect());
    line->setStyleSheet("QFrame#Bevel1 { border: none; border-top: 1px solid palette(mid); }");
    return line;
}

QTextEdit* InfoDialog::NewTextBox(const QRect& bounds, const QString& text) {
    auto* box = new QTextEdit(this);
    box->setGeometry(bounds);
    box->setLineWrapMode(QTextEdit::NoWrap);
    // A horizontal bar only when a line is wider than the box.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setPlainText(text);
    return box;
}

void InfoDialog::ShowForReading(QTextEdit& box) {
    box.selectAll();
    box.setFontPointSize(kTextPointSize);
    // The caret at the start, so that the box opens on the first lines of its text.
    QTextCursor cursor = box.textCursor();
    cursor.setPosition(0);
    box.setTextCursor(cursor);
    box.setReadOnly(true);
    box.repaint();
}

}  // namespace ui
