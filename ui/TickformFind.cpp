// Find symbol, the chart page of a symbol, and the commands of the "Sort", "Help" and
// "Product Info" menus.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <string>

#include "platform/Browser.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "quote/ChartAddress.h"
#include "quote/QuoteTexts.h"
#include "sort/SortAandR.h"
#include "ui/AboutAddDelete.h"
#include "ui/AboutAutoRf.h"
#include "ui/AboutAutoSort.h"
#include "ui/AboutDisplay.h"
#include "ui/BrowserOpener.h"
#include "ui/LisceAgree.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteTabViews.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kFindRefusedText =
    "Find symbol function is not available until all quotes have loaded";
constexpr const char* kFindCaption = "Find Symbol";
constexpr const char* kSymbolNotFoundText = "Symbol Not Found!";
// The found row's line in the row-text store: where it starts and how much of it is selected.
constexpr int kRowLineStride = 81;
constexpr int kFoundLineSelection = 67;
constexpr int kEnterKey = 13;

// ASCII letters only, whatever the process locale: symbols are ASCII.
std::string UpperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Shows a dialog that lives hidden once it is made; when caretBox is given, its text shows from
// the start again.
void OpenDialog(QDialog* dialog, QTextEdit* caretBox) {
    dialog->show();
    dialog->activateWindow();
    dialog->setFocus();
    if (caretBox != nullptr) {
        QTextCursor cursor = caretBox->textCursor();
        cursor.setPosition(0);
        caretBox->setTextCursor(cursor);
    }
    if (dialog->isMinimized()) {
        dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
        dialog->raise();
    }
}

}  // namespace

void TFormQuote::Button2Click() {
    if (!BtnQuote->isEnabled() || DelayedLoad.Running()) {
        platform::ShowMessage(kFindCaption, kFindRefusedText);
        return;
    }
    DisplayQR.SetCaret(0);
    // Disabling the focused button moves Qt's focus on; it comes back when nothing was found.
    const bool buttonHadFocus = Button2->hasFocus();
    Button2->setEnabled(false);

    const std::string wanted = UpperCase(Edit2->text().toStdString());
    const quote::QuoteTable& table = Session.QuoteTbl;
    const int rows = std::min<int>(table.RowsStored, quote::kTableCapacity);
    bool found = false;
    for (int j = 0; j < rows && !found; ++j) {
        if (UpperCase(table.Symbols[j]) != wanted) {
            continue;
        }
        found = true;
        DisplayQR.Select(kRowLineStride * j, kFoundLineSelection);
        QT1->SetRow(j);
        // The row-text store takes no focus; the grid showing the found row does. The focus
        // moves first, so that the repaint it asks for is done by the one below, while the find
        // button is still disabled: the row keeps its mark until it is next repainted.
        QT1->setFocus();
        QT1->viewport()->repaint();
    }
    if (!found) {
        platform::ShowMessage(quote::kErrorCaption, kSymbolNotFoundText);
    }
    Button2->setEnabled(true);
    if (!found && buttonHadFocus) {
        Button2->setFocus();
    }
    platform::SleepMs(FindPauseMs);
}

void TFormQuote::Button2Exit() {
    QT1->SetRow(0);
}

void TFormQuote::Edit2KeyDown(int key) {
    if (key == kEnterKey || key == Qt::Key_Return || key == Qt::Key_Enter) {
        Button2Click();
    }
}

void TFormQuote::Button3Click() {
    const std::string address = quote::ChartPageAddress(Server, Edit1->text().toStdString());
    if (address.empty()) {
        return;
    }
    if (platform::ProgramSettings().chartWindow) {
        OpenChartWindow(Edit1->text().trimmed().toStdString());
        return;
    }
    // Nothing else on the screen would tell that no browser came up.
    if (!platform::OpenUrl(address)) {
        platform::ShowMessage(quote::kErrorCaption,
                              NoBrowserText(address, "no way to open a web page is set up"));
    }
}

void TFormQuote::Alphabetically1Click() {
    sort::RunMenuSort(sort::SortCommand::Alphabetically, Session.QuoteTbl, *sortView_);
}

void TFormQuote::byChange1Click() {
    sort::RunMenuSort(sort::SortCommand::ByChange, Session.QuoteTbl, *sortView_);
}

void TFormQuote::About1Click() {
    OpenDialog(&Made(*this, AboutForm), nullptr);
}

void TFormQuote::AddingStockSymbols1Click() {
    THelpAddSym& help = Made(*this, HelpAddSym);
    OpenDialog(&help, help.RichEditAddSym);
}

void TFormQuote::Aboutautomaticrefreshfeature1Click() {
    OpenDialog(&Made(*this, HelpRefresh), nullptr);
}

void TFormQuote::Aboutautomaticsort1Click() {
    OpenDialog(&Made(*this, HelpAutoSort), nullptr);
}

void TFormQuote::SoftwareLicenseAgreement1Click() {
    TLicenseAgr& licence = Made(*this, LicenseAgr);
    OpenDialog(&licence, licence.RichEdit1);
}

}  // namespace ui
