#include "ui/AboutAddDelete.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr const char* kCaption = "Add/Remove Symbols";
constexpr int kClientWidth = 379;
constexpr int kClientHeight = 281;
constexpr QRect kTextBounds{20, 20, 336, 237};
constexpr qreal kTextPointSize = 8;
constexpr int kCaretAfterCreate = 1000;

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

constexpr const char* kAddDeleteHelpText =
    "To add or delete stock symbols from your list\n"
    "   of quotes, change your portfolio file:\n"
    "\n"
    "   1. Open the portfolio file on the \"Portfolios\"\n"
    "      tab (click \"Edit Portfolio\").\n"
    "   2. Add the new symbols, one symbol per line.\n"
    "      Type no blanks before or after a symbol.\n"
    "   3. Delete the symbols you no longer want to\n"
    "      follow.  Leave no empty lines in the list.\n"
    "   4. Click \"Save\" to keep the changes under the\n"
    "      same file name.\n"
    "\n"
    "   Notes:\n"
    "   The file that holds your symbols belongs in the\n"
    "   same folder as the Ticklane application.\n"
    "\n"
    "   The ReadMe file tells more about creating quote\n"
    "   lists (portfolio lists) and about the symbols\n"
    "   that Ticklane can quote.";

}  // namespace

THelpAddSym::THelpAddSym(QWidget* parent) : QDialog(parent, kWindowFlags) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(kClientWidth, kClientHeight);

    // Only a line along the top of the client area; this dialog does not show it.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Bevel1->setStyleSheet("QFrame#Bevel1 { border: none; border-top: 1px solid palette(mid); }");
    Bevel1->hide();

    RichEditAddSym = new QTextEdit(this);
    RichEditAddSym->setGeometry(kTextBounds);
    RichEditAddSym->setLineWrapMode(QTextEdit::NoWrap);
    RichEditAddSym->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditAddSym->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditAddSym->setPlainText(QString::fromLatin1(kAddDeleteHelpText));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    FormCreate();
}

void THelpAddSym::FormCreate() {
    RichEditAddSym->selectAll();
    RichEditAddSym->setFontPointSize(kTextPointSize);
    QTextCursor cursor = RichEditAddSym->textCursor();
    cursor.setPosition(
        std::min(kCaretAfterCreate, RichEditAddSym->document()->characterCount() - 1));
    RichEditAddSym->setTextCursor(cursor);
    RichEditAddSym->setReadOnly(true);
    RichEditAddSym->repaint();
}

void THelpAddSym::FormActivate() {
    if (isMinimized()) {
        raise();
    }
}

bool THelpAddSym::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QDialog::event(event);
}
