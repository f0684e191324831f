// The window by the keyboard alone: a mnemonic on every menu and button, none twice where Alt
// would have to choose; F10 opens the menus; Enter presses the focused button; Tab and Shift+Tab
// leave the grids; the boxes the user only reads are out of the Tab order; Ctrl+A still sorts
// from a text box.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/ui/Captions.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CreatePortForm1.h"
#include "ui/QuoteGrid.h"
#include "ui/StartupWindows.h"

using testsupport::Caption;
using testsupport::Mnemonic;

namespace {

class KeyboardTest : public testsupport::WindowInHomeFolder {
  protected:
    void SetUp() override {
        WindowInHomeFolder::SetUp();
        form_->PortfolioPauseMs = 0;
        form_->ChooseFile = [this] {
            ++choices_;
            return QString();
        };
        QApplication::setActiveWindow(form_.get());
        form_->activateWindow();
        testsupport::SpinEvents(20);
    }

    // Each caption has one mnemonic, and no two of a scope share theirs.
    static void ExpectOneMnemonicEach(const std::vector<QString>& captions, std::set<QChar>& taken,
                                      const std::string& scope) {
        for (const QString& caption : captions) {
            int markers = 0;
            const QChar letter = Mnemonic(caption, &markers);
            EXPECT_EQ(markers, 1) << scope << ": " << caption.toStdString();
            EXPECT_TRUE(taken.insert(letter).second)
                << scope << ": " << caption.toStdString() << " shares its letter";
        }
    }

    int choices_ = 0;
};

TEST_F(KeyboardTest, EveryMenuAndButtonHasAMnemonicOfItsOwn) {
    std::set<QChar> menuLetters;
    std::vector<QString> titles;
    for (const QAction* menu : form_->menuBar()->actions()) {
        titles.push_back(menu->text());
    }
    ExpectOneMnemonicEach(titles, menuLetters, "menu bar");
    for (const QAction* menu : form_->menuBar()->actions()) {
        std::vector<QString> items;
        for (const QAction* item : menu->menu()->actions()) {
            if (!item->isSeparator()) {
                items.push_back(item->text());
            }
        }
        std::set<QChar> letters;
        ExpectOneMnemonicEach(items, letters, Caption(menu->text()).toStdString());
    }
    // A page's buttons share the window with the menu bar: Alt and a letter must mean one thing.
    for (int index = 0; index < form_->PgC1->count(); ++index) {
        QWidget* page = form_->PgC1->widget(index);
        std::vector<QString> captions;
        for (const QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (!button->text().isEmpty()) {  // not the grids' corner buttons
                captions.push_back(button->text());
            }
        }
        std::set<QChar> letters = menuLetters;
        ExpectOneMnemonicEach(captions, letters, form_->PgC1->tabText(index).toStdString());
    }
    ui::CreateStartupWindows(*form_);
    std::set<QChar> dialogLetters;
    ExpectOneMnemonicEach(
        {form_->CreatePort1->Button1->text(), form_->CreatePort1->Button2->text()}, dialogLetters,
        "Create Portfolio");
}

TEST_F(KeyboardTest, AltAndALetterPressesTheButtonOfThePageInFront) {
    form_->QT1->setFocus();
    // A mnemonic presses its button as a click would, after the button has shown it pressed.
    QTest::keyClick(form_->QT1, Qt::Key_E, Qt::AltModifier);  // "Select Portfolio"
    EXPECT_TRUE(testsupport::WaitFor([this] { return choices_ == 1; }, 2000));
    form_->PgC1->setCurrentWidget(form_->RealTime);
    form_->RT1->setFocus();
    testsupport::SpinEvents(20);
    QTest::keyClick(form_->RT1, Qt::Key_E, Qt::AltModifier);  // its own "Select Portfolio"
    EXPECT_TRUE(testsupport::WaitFor([this] { return choices_ == 2; }, 2000));
    form_->PgC1->setCurrentWidget(form_->Historical);
    form_->RichEdit2->setFocus();
    testsupport::SpinEvents(20);
    QTest::keyClick(form_->RichEdit2, Qt::Key_V, Qt::AltModifier);  // "Save", no list: says why
    ASSERT_TRUE(testsupport::WaitFor([this] { return !messages_.empty(); }, 2000));
    EXPECT_EQ(choices_, 2);
    EXPECT_EQ(messages_[0].caption, "Attention");
}

TEST_F(KeyboardTest, F10OpensTheFirstMenu) {
    QTest::keyClick(form_->Edit2, Qt::Key_F10);
    ASSERT_TRUE(
        testsupport::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000));
    EXPECT_EQ(QApplication::activePopupWidget(), form_->Sort1);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

TEST_F(KeyboardTest, EnterPressesTheFocusedButton) {
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        form_->PortName->setFocus();
        QTest::keyClick(form_->PortName, static_cast<Qt::Key>(key));
    }
    EXPECT_EQ(choices_, 2);
    form_->PortName->setEnabled(false);
    QTest::keyClick(form_->PortName, Qt::Key_Return);
    EXPECT_EQ(choices_, 2) << "a disabled button is not pressed";
}

// Tab from a grid goes on to the next control, Shift+Tab back; a full round of Tab on each quote
// page never stops in a box the user only reads.
TEST_F(KeyboardTest, TabLeavesTheGridsAndPassesTheReadOnlyBoxes) {
    for (ui::QuoteGrid* grid : {form_->QT1, form_->RT1}) {
        form_->PgC1->setCurrentWidget(grid->parentWidget());
        testsupport::SpinEvents(20);
        grid->setFocus();
        ASSERT_TRUE(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), grid);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), grid);

        std::set<QWidget*> visited;
        grid->setFocus();
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.insert(QApplication::focusWidget());
        }
        EXPECT_TRUE(visited.contains(grid)) << "the round comes back to the grid";
        for (QLineEdit* box :
             {form_->Adv, form_->Decl, form_->NoChg, form_->Portfolio, form_->Portfolio1}) {
            EXPECT_FALSE(visited.contains(box)) << box->objectName().toStdString();
            EXPECT_TRUE(box->isReadOnly());
        }
    }
}

TEST_F(KeyboardTest, CtrlAFromATextBoxStillSortsAlphabetically) {
    int sorts = 0;
    QObject::connect(form_->Alphabetically1, &QAction::triggered, [&sorts] { ++sorts; });
    form_->Edit2->setFocus();
    QTest::keyClick(form_->Edit2, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(sorts, 1);
}

}  // namespace
