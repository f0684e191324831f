#include "ui/AboutAutoRf.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr const char* kCaption = "Automatic Refresh";
constexpr int kClientWidth = 416;
constexpr int kClientHeight = 197;
constexpr QRect kTextBounds{16, 16, 385, 160};
constexpr qreal kTextPointSize = 8;
constexpr int kCaretAfterCreate = 1000;

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

constexpr const char* kAutoRefreshHelpText =
    "To have the stock quotes refresh automatically, \n"
    "   do the following:\n"
    "\n"
    "   1. Check \"Automatic Refresh Enabled\".\n"
    "   2. Choose an interval from the \"Refresh Time\"\n"
    "      list below it.\n"
    "\n"
    "   Ticklane then reloads the quotes automatically\n"
    "   each time the chosen interval has elapsed.";

}  // namespace

THelpRefresh::THelpRefresh(QWidget* parent) : QDialog(parent, kWindowFlags) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(kClientWidth, kClientHeight);

    // Fills the client area and draws only a line along its top.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Bevel1->setStyleSheet("QFrame#Bevel1 { border: none; border-top: 1px solid palette(mid); }");

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setGeometry(kTextBounds);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setPlainText(QString::fromLatin1(kAutoRefreshHelpText));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    FormCreate();
}

void THelpRefresh::FormCreate() {
    RichEdit1->selectAll();
    RichEdit1->setFontPointSize(kTextPointSize);
    QTextCursor cursor = RichEdit1->textCursor();
    cursor.setPosition(std::min(kCaretAfterCreate, RichEdit1->document()->characterCount() - 1));
    RichEdit1->setTextCursor(cursor);
    RichEdit1->setReadOnly(true);
    RichEdit1->repaint();
}

void THelpRefresh::FormActivate() {
    if (isMinimized()) {
        raise();
    }
}

bool THelpRefresh::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QDialog::event(event);
}
