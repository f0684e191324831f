/*
 * Builds the help dialog on editing the symbol list from a fixed text. The constructor makes the
 * line and the text box through InfoDialog, then FormCreate prepares the text for reading.
 */
#include "ui/AboutAddDelete.h"

#include <QFrame>
#include <QRect>
#include <QSize>
#include <QString>

namespace ui {

namespace {

constexpr const char* kAddDeleteCaption = "Add/Remove Symbols";
constexpr QSize kAddDeleteClientSize{379, 281};
// Leaves a margin inside the client area: the box ends at x = 20 + 336 = 356 of 379 and y = 20 +
// 237 = 257 of 281.
constexpr QRect kAddDeleteTextBounds{20, 20, 336, 237};

// Line breaks and indents are set by hand, so a longer line has to be fitted to the box width.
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

THelpAddSym::THelpAddSym(QWidget* parent)
    : InfoDialog(parent, kAddDeleteCaption, kAddDeleteClientSize) {
    Bevel1 = NewTopLine();
    // Only a line along the top of the client area; this dialog does not show it.
    Bevel1->hide();
    RichEditAddSym = NewTextBox(kAddDeleteTextBounds, QString::fromLatin1(kAddDeleteHelpText));
    // Must come after RichEditAddSym is set, because FormCreate dereferences it.
    FormCreate();
}

void THelpAddSym::FormCreate() {
    ShowForReading(*RichEditAddSym);
}

}  // namespace ui
