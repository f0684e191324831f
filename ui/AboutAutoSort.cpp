#include "ui/AboutAutoSort.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr const char* kCaption = "Automatic Sort Options";
constexpr int kClientWidth = 447;
constexpr int kClientHeight = 318;
constexpr QRect kTextBounds{20, 20, 397, 269};
constexpr qreal kTextPointSize = 8;
constexpr int kCaretAfterCreate = 1000;

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

constexpr const char* kAutoSortHelpText =
    "The automatic sort features are used to sort the quote\n"
    "   data as soon as it has loaded completely.\n"
    "\n"
    "   \"Automatic alphabetical sort\" sorts the quotes\n"
    "   alphabetically by symbol.  Symbols beginning with\n"
    "   \"^\" (such as ^dji for the Dow Jones Industrials\n"
    "   Average) are placed at the top of the list.\n"
    "\n"
    "   \"Automatic sort by %change\" sorts the quotes by the\n"
    "   day's percent change, in ascending order.\n"
    "\n"
    "   An option must be enabled before the quotes are\n"
    "   loaded.  To sort quotes that have already loaded,\n"
    "   use the \"Sort\" menu of Ticklane instead.\n"
    "\n"
    "   To enable an option:\n"
    "      Click the box next to \"Automatic alphabetical\n"
    "      sort\" or \"Automatic sort by %change\".  A check\n"
    "      mark in the box shows that it is enabled.\n"
    "\n"
    "   To disable an option:\n"
    "      Click the box next to the option again; the\n"
    "      check mark disappears.\n"
    "\n"
    "   Only one of the two options is enabled at a time.";

}  // namespace

THelpAutoSort::THelpAutoSort(QWidget* parent) : QDialog(parent, kWindowFlags) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(kClientWidth, kClientHeight);

    // Fills the client area and draws only a line along its top.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Bevel1->setStyleSheet("QFrame#Bevel1 { border: none; border-top: 1px solid palette(mid); }");

    RichEditAutoSort = new QTextEdit(this);
    RichEditAutoSort->setGeometry(kTextBounds);
    RichEditAutoSort->setLineWrapMode(QTextEdit::NoWrap);
    RichEditAutoSort->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditAutoSort->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditAutoSort->setPlainText(QString::fromLatin1(kAutoSortHelpText));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    FormCreate();
}

void THelpAutoSort::FormCreate() {
    RichEditAutoSort->selectAll();
    RichEditAutoSort->setFontPointSize(kTextPointSize);
    QTextCursor cursor = RichEditAutoSort->textCursor();
    cursor.setPosition(
        std::min(kCaretAfterCreate, RichEditAutoSort->document()->characterCount() - 1));
    RichEditAutoSort->setTextCursor(cursor);
    RichEditAutoSort->setReadOnly(true);
    RichEditAutoSort->repaint();
}

void THelpAutoSort::FormActivate() {
    if (isMinimized()) {
        raise();
    }
}

bool THelpAutoSort::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) {
        FormActivate();
    }
    return QDialog::event(event);
}
