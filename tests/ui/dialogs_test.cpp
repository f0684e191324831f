// The help, about and licence dialogs: made hidden when first opened, opened by the menu
// handlers, read-only texts, caret rules and one window per dialog.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "quote/QuoteServer.h"
#include "support/TestSupport.h"
#include "ui/AboutAddDelete.h"
#include "ui/AboutAutoRf.h"
#include "ui/AboutAutoSort.h"
#include "ui/AboutDisplay.h"
#include "ui/CreatePortForm1.h"
#include "ui/LisceAgree.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"

using ui::CreateStartupWindows;
using ui::TAboutForm;
using ui::TFormQuote;
using ui::THelpAddSym;

namespace {

struct TextDialog {
    const char* name;
    QDialog* dialog;
    QTextEdit* box;
    void (TFormQuote::*open)();
    bool caretToStart;
};

class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<TFormQuote>(*session_);
        CreateStartupWindows(*form_);
    }

    std::vector<TextDialog> TextDialogs() const {
        TFormQuote& f = *form_;
        return {
            {"add/delete", f.HelpAddSym, f.HelpAddSym->RichEditAddSym,
             &TFormQuote::AddingStockSymbols1Click, true},
            {"refresh", f.HelpRefresh, f.HelpRefresh->RichEdit1,
             &TFormQuote::Aboutautomaticrefreshfeature1Click, false},
            {"sort", f.HelpAutoSort, f.HelpAutoSort->RichEditAutoSort,
             &TFormQuote::Aboutautomaticsort1Click, false},
            {"licence", f.LicenseAgr, f.LicenseAgr->RichEdit1,
             &TFormQuote::SoftwareLicenseAgreement1Click, true},
        };
    }

    template <typename T>
    static int WindowsOf() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            count += qobject_cast<T*>(w) != nullptr ? 1 : 0;
        }
        return count;
    }

    static int Caret(const QTextEdit& box) { return box.textCursor().position(); }
    static void PutCaret(QTextEdit& box, int position) {
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(position);
        box.setTextCursor(cursor);
    }

    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<TFormQuote> form_;
};

TEST_F(DialogsTest, StartUpCreatesEveryDialogHiddenAndOwnedByTheWindow) {
    const QDialog* dialogs[] = {form_->HelpAddSym, form_->HelpRefresh, form_->HelpAutoSort,
                                form_->AboutForm,  form_->LicenseAgr,  form_->CreatePort1};
    for (const QDialog* dialog : dialogs) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isHidden());
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->parent(), form_.get());
        EXPECT_FALSE(dialog->isModal());
    }
}

TEST_F(DialogsTest, CaptionsAndClientSizes) {
    struct Expect {
        QDialog* dialog;
        const char* caption;
        QSize client;
    };
    const Expect expected[] = {
        {form_->HelpAddSym, "Add/Remove Symbols", {379, 281}},
        {form_->HelpRefresh, "Automatic Refresh", {416, 197}},
        {form_->HelpAutoSort, "Automatic Sort Options", {447, 318}},
        {form_->AboutForm, "About Ticklane", {392, 259}},
        {form_->LicenseAgr, "Software License Agreement", {440, 280}},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(e.dialog->windowTitle().toStdString(), e.caption);
        EXPECT_EQ(e.dialog->size(), e.client) << e.caption;
        EXPECT_FALSE(e.dialog->windowFlags() & Qt::WindowMaximizeButtonHint) << e.caption;
        EXPECT_TRUE(e.dialog->windowFlags() & Qt::WindowMinimizeButtonHint) << e.caption;
    }
    EXPECT_EQ(form_->HelpAddSym->RichEditAddSym->geometry(), QRect(20, 20, 336, 237));
    EXPECT_EQ(form_->HelpRefresh->RichEdit1->geometry(), QRect(16, 16, 385, 160));
    EXPECT_EQ(form_->HelpAutoSort->RichEditAutoSort->geometry(), QRect(20, 20, 397, 269));
    EXPECT_EQ(form_->LicenseAgr->RichEdit1->geometry(), QRect(16, 8, 409, 249));
}

TEST_F(DialogsTest, TextsAreReadOnlyInEightPointWithTheCaretAtTheStart) {
    for (const TextDialog& d : TextDialogs()) {
        SCOPED_TRACE(d.name);
        const QString before = d.box->toPlainText();
        EXPECT_TRUE(d.box->isReadOnly());
        EXPECT_EQ(d.box->lineWrapMode(), QTextEdit::NoWrap);
        const int length = static_cast<int>(before.size());
        EXPECT_EQ(Caret(*d.box), 0);

        for (int position : {0, length / 2, length - 1}) {
            QTextCursor cursor(d.box->document());
            cursor.setPosition(position);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            EXPECT_EQ(cursor.charFormat().fontPointSize(), 8.0) << "at " << position;
        }

        // Typing, pasting over a selection and deleting change nothing.
        d.box->selectAll();
        for (const auto& [key, text] :
             std::initializer_list<std::pair<int, const char*>>{{Qt::Key_X, "x"},
                                                                {Qt::Key_Delete, ""},
                                                                {Qt::Key_Backspace, ""},
                                                                {Qt::Key_Return, "\r"}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(d.box, &press);
        }
        EXPECT_EQ(d.box->toPlainText(), before);
    }
}

// Opened from the menu, every text box shows its first line, and a horizontal scroll bar only
// when a line is wider than the box (none of the three help texts has one).
TEST_F(DialogsTest, OpenedTextsShowTheirFirstLinesAndNoNeedlessHorizontalBar) {
    for (const TextDialog& d : TextDialogs()) {
        SCOPED_TRACE(d.name);
        (form_.get()->*d.open)();
        testsupport::SpinEvents(20);
        ASSERT_TRUE(d.box->isVisible());
        EXPECT_EQ(d.box->verticalScrollBar()->value(), 0);
        EXPECT_TRUE(d.box->verticalScrollBar()->isVisible());
        const bool wider = d.box->document()->idealWidth() > d.box->viewport()->width();
        EXPECT_EQ(d.box->horizontalScrollBar()->isVisible(), wider);
        if (d.dialog != form_->LicenseAgr) {
            EXPECT_FALSE(wider) << "a help line wider than its box";
        }
        d.dialog->close();
    }
}

TEST_F(DialogsTest, HelpTextsHaveTheirLinesAndNameTheProduct) {
    struct Expect {
        QTextEdit* box;
        const char* firstLine;
        int lines;
    };
    const Expect expected[] = {
        {form_->HelpAddSym->RichEditAddSym, "To add or delete stock symbols from your list", 19},
        {form_->HelpRefresh->RichEdit1, "To have the stock quotes refresh automatically, ", 9},
        {form_->HelpAutoSort->RichEditAutoSort,
         "The automatic sort features are used to sort the quote", 25},
    };
    for (const Expect& e : expected) {
        const QStringList lines = e.box->toPlainText().split(QLatin1Char('\n'));
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first().toStdString(), e.firstLine);
        EXPECT_EQ(lines.size(), e.lines) << e.firstLine;
        EXPECT_TRUE(e.box->toPlainText().contains("Ticklane")) << e.firstLine;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].isEmpty() || lines[i].startsWith(QLatin1Char(' ')))
                << "line " << i << " not indented: " << lines[i].toStdString();
        }
    }
}

TEST_F(DialogsTest, LicenceShowsTheInstalledAgreementWithTheLibraryNotices) {
    QFile installed(QStringLiteral(TICKLANE_SOURCE_DIR) +
                    QStringLiteral("/ui/resources/Software License Agreement.txt"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(installed.readAll());
    const QString shown = form_->LicenseAgr->RichEdit1->toPlainText();
    EXPECT_EQ(shown, text);
    EXPECT_TRUE(shown.startsWith("Software License Agreement\n"));
    EXPECT_GT(shown.count(QLatin1Char('\n')), 200);
    for (const char* notice : {"LGPL v3", "GoogleTest", "DejaVu"}) {
        EXPECT_TRUE(shown.contains(QLatin1String(notice))) << notice;
    }
}

TEST_F(DialogsTest, AboutBoxNamesProductVersionAndTheQuoteSiteHost) {
    const TAboutForm& about = *form_->AboutForm;
    EXPECT_EQ(about.AboutFormText1->text().toStdString(), "Ticklane");
    EXPECT_EQ(about.AboutFormText2->text().toStdString(), "Version 1.5");
    const QString note = about.AboutFormText4->text();
    EXPECT_TRUE(note.contains(QString::fromStdString(quote::CurrentQuoteServer().host)))
        << note.toStdString();
    EXPECT_TRUE(note.endsWith("Not responsible for the accuracy of stock data."));
    EXPECT_TRUE(about.AboutFormText4->wordWrap());
    EXPECT_EQ(about.AboutFormText4->size(), QSize(281, 73));

    EXPECT_TRUE(about.AboutFormText1->font().bold());
    EXPECT_EQ(about.AboutFormText1->font().pointSizeF(), 18.0);
    EXPECT_EQ(about.AboutFormText2->font().pointSizeF(), 10.0);
    EXPECT_EQ(about.AboutFormText4->font().pointSizeF(), 8.0);
    for (const QLabel* text : {about.AboutFormText1, about.AboutFormText2, about.AboutFormText4}) {
        EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    }
}

// The window's start builds none of its six dialogs; each is made the first time it opens.
TEST(DialogsAtStart, EachDialogIsMadeWhenFirstOpened) {
    QuoteSession session{};
    TFormQuote form(session);
    EXPECT_TRUE(form.findChildren<QDialog*>().isEmpty());
    struct Opener {
        void (TFormQuote::*open)();
        std::function<QDialog*()> dialog;
    };
    const Opener openers[] = {
        {&TFormQuote::About1Click, [&] { return form.AboutForm; }},
        {&TFormQuote::AddingStockSymbols1Click, [&] { return form.HelpAddSym; }},
        {&TFormQuote::Aboutautomaticrefreshfeature1Click, [&] { return form.HelpRefresh; }},
        {&TFormQuote::Aboutautomaticsort1Click, [&] { return form.HelpAutoSort; }},
        {&TFormQuote::SoftwareLicenseAgreement1Click, [&] { return form.LicenseAgr; }},
    };
    for (const Opener& opener : openers) {
        (form.*opener.open)();
        QDialog* made = opener.dialog();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isVisible());
        (form.*opener.open)();
        EXPECT_EQ(opener.dialog(), made) << "made once";
        made->hide();
    }
    EXPECT_EQ(form.findChildren<QDialog*>().size(), 5);
    EXPECT_EQ(form.CreatePort1, nullptr) << "made when Create Portfolio is clicked";
}

TEST_F(DialogsTest, OpeningTwiceShowsTheSameOneWindow) {
    const int before = WindowsOf<THelpAddSym>();
    form_->AddingStockSymbols1Click();
    form_->AddingStockSymbols1Click();
    EXPECT_TRUE(form_->HelpAddSym->isVisible());
    EXPECT_EQ(WindowsOf<THelpAddSym>(), before);
    EXPECT_FALSE(form_->HelpAddSym->isModal());

    // Through the menu, as the user opens it.
    form_->About1->trigger();
    form_->About1->trigger();
    EXPECT_TRUE(form_->AboutForm->isVisible());
    EXPECT_EQ(WindowsOf<TAboutForm>(), 1);

    // Closing only hides; the next opening shows the same window again.
    QDialog* shown = form_->HelpAddSym;
    shown->close();
    EXPECT_TRUE(shown->isHidden());
    form_->AddingStockSymbols1Click();
    EXPECT_EQ(form_->HelpAddSym, shown);
    EXPECT_TRUE(shown->isVisible());
}

TEST_F(DialogsTest, OpeningResetsTheCaretOnlyForAddDeleteAndTheLicence) {
    for (const TextDialog& d : TextDialogs()) {
        SCOPED_TRACE(d.name);
        const int scrolled = static_cast<int>(d.box->toPlainText().size()) - 5;
        PutCaret(*d.box, scrolled);
        (form_.get()->*d.open)();
        EXPECT_TRUE(d.dialog->isVisible());
        EXPECT_EQ(Caret(*d.box), d.caretToStart ? 0 : scrolled);
    }
}

TEST_F(DialogsTest, OpeningAMinimisedDialogRestoresIt) {
    for (const TextDialog& d : TextDialogs()) {
        SCOPED_TRACE(d.name);
        d.dialog->showMinimized();
        ASSERT_TRUE(d.dialog->isMinimized());
        (form_.get()->*d.open)();
        EXPECT_FALSE(d.dialog->isMinimized());
        EXPECT_TRUE(d.dialog->isVisible());
    }
    form_->AboutForm->showMinimized();
    form_->About1Click();
    EXPECT_FALSE(form_->AboutForm->isMinimized());
}

}  // namespace
