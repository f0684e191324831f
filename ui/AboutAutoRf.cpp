/*
 * Builds the help dialog on automatic refresh: the constructor creates a top line and a text box,
 * and FormCreate passes the box on for reading.
 */
#include "ui/AboutAutoRf.h"

#include <QRect>
#include <QSize>
#include <QString>

namespace ui {

namespace {

constexpr const char* kAutoRfCaption = "Automatic Refresh";
constexpr QSize kAutoRfClientSize{416, 197};
// Ends at x = 401 of 416 and y = 176 of 197, so a resized dialog needs new bounds here.
constexpr QRect kAutoRfTextBounds{16, 16, 385, 160};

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

THelpRefresh::THelpRefresh(QWidget* parent)
    : InfoDialog(parent, kAutoRfCaption, kAutoRfClientSize) {
    Bevel1 = NewTopLine();
    RichEdit1 = NewTextBox(kAutoRfTextBounds, QString::fromLatin1(kAutoRefreshHelpText));
    // Runs last, since it dereferences RichEdit1.
    FormCreate();
}

void THelpRefresh::FormCreate() {
    ShowForReading(*RichEdit1);
}

}  // namespace ui
