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
#include "quote/PageConnection.h"
#include "quote/QuoteTexts.h"
#include "sort/SortAandR.h"
#include "ui/AboutAddDelete.h"
#include "ui/AboutAutoRf.h"
#include "ui/AboutAutoSort.h"
#include "ui/AboutDisplay.h"
#include "ui/LisceAgree.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteTabViews.h"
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

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

constexpr const char* kChartScheme = "http://";
constexpr const char* kChartPath = "/q/bc?s=";
constexpr const char* kChartPeriod = "&t=1y";
constexpr char kBlank = ' ';

// Percent-encodes everything outside the unreserved characters, so the symbol box can never
// add a path, a query part or a header to the request.
std::string PercentEncoded(const std::string& text) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(c)) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    }
    return out;
}

std::string TrimmedBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kBlank);
    return text.substr(first, last - first + 1);
}

// The one-year chart page of a symbol on the quote site; empty when there is no symbol.
std::string ChartPageAddress(const quote::QuoteServer& server, const std::string& symbolBox) {
    const std::string symbol = TrimmedBlanks(symbolBox);
    if (symbol.empty()) {
        return {};
    }
    std::string address = kChartScheme;
    address += quote::HostLine(server.host, server.port);  // the host, and the port unless 80
    address += kChartPath;
    address += PercentEncoded(symbol);
    address += kChartPeriod;
    return address;
}

// Shows a dialog that lives hidden from start-up; when caretBox is given, its text shows from
// the start again.
void OpenDialog(QDialog* dialog, QTextEdit* caretBox) {
    if (dialog == nullptr) {
        return;
    }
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
    if (!BtnQuote->isEnabled() || DelayedLoadRunning) {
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
    const std::string address = ChartPageAddress(Server, Edit1->text().toStdString());
    if (!address.empty()) {
        platform::OpenUrl(address);
    }
}

void TFormQuote::Alphabetically1Click() {
    (new sort::SortAlphnRtn(sort::SortCommand::Alphabetically, Session.QuoteTbl, *sortView_))
        ->Start();
}

void TFormQuote::byChange1Click() {
    (new sort::SortAlphnRtn(sort::SortCommand::ByChange, Session.QuoteTbl, *sortView_))->Start();
}

void TFormQuote::About1Click() {
    OpenDialog(AboutForm, nullptr);
}

void TFormQuote::AddingStockSymbols1Click() {
    OpenDialog(HelpAddSym, HelpAddSym != nullptr ? HelpAddSym->RichEditAddSym : nullptr);
}

void TFormQuote::Aboutautomaticrefreshfeature1Click() {
    OpenDialog(HelpRefresh, nullptr);
}

void TFormQuote::Aboutautomaticsort1Click() {
    OpenDialog(HelpAutoSort, nullptr);
}

void TFormQuote::SoftwareLicenseAgreement1Click() {
    OpenDialog(LicenseAgr, LicenseAgr != nullptr ? LicenseAgr->RichEdit1 : nullptr);
}

}  // namespace ui
