/*
 * Builds the help dialog on the two automatic sort options, with the fixed text in a box below a
 * top line. The text describes behaviour implemented elsewhere, so a change to the sorting has to
 * be repeated here by hand.
 */
#include "ui/AboutAutoSort.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace ui {

namespace {

constexpr const char* kAutoSortCaption = "Automatic Sort Options";
constexpr QSize kAutoSortClientSize{447, 318};
// Ends at x = 20 + 397 = 417 of 447 and y = 20 + 269 = 289 of 318, which leaves about 30 pixels to
// the right and below.
constexpr QRect kAutoSortTextBounds{20, 20, 397, 269};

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

THelpAutoSort::THelpAutoSort(QWidget* parent)
    : InfoDialog(parent, kAutoSortCaption, kAutoSortClientSize) {
    Bevel1 = NewTopLine();
    // The text is read as Latin-1, so a character outside that set would come out garbled.
    RichEditAutoSort = NewTextBox(kAutoSortTextBounds, QString::fromLatin1(kAutoSortHelpText));
    // Needs RichEditAutoSort already assigned.
    FormCreate();
}

void THelpAutoSort::FormCreate() {
    ShowForReading(*RichEditAutoSort);
}

}  // namespace ui
