// The "Options" menu of the window offscreen: the menu, the colour-blind palette and the stale
// mark in both grids' painting, the alerts dialog, alerts after loads from the real quote site,
// and the export of the rows.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DesktopNotifier.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/WorkerThread.h"
#include "quote/Palette.h"
#include "quote/QuoteExport.h"
#include "quote/QuoteServer.h"
#include "quote/RowTexts.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "tests/quote/QuoteValues.h"
#include "tests/ui/Captions.h"
#include "tests/ui/GridImages.h"
#include "ui/AlertStatus.h"
#include "ui/AlertsDialog.h"
#include "ui/HoldingsTab.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

using testsupport::CellImage;
using testsupport::Ink;
using testsupport::kBlack;
using testsupport::kGreen;
using testsupport::kInk;
using testsupport::kRed;
using testsupport::Render;
using ui::QuoteGrid;
using ui::TAlertsForm;
using ui::TFormQuote;

namespace {

// The colour-blind palette on the light rows: its blue reads at 4.5:1 on the grey as it is, its
// orange is made darker to.
const QColor kBlindBlue(0, 90, 181);
const QColor kBlindOrange(174, 40, 25);

// Gives a test its own temporary home folder, settings file, session and shown window, and
// collects what the window would say: message boxes go to messages_ and notification bodies to
// notifications_. A test sets up files and tables, drives the form through its clicks and menu
// actions, then compares those lists, the files in home_ and the painted pixels.
class OptionsTest : public ::testing::Test {
  protected:
    // The order matters: the form takes its options from the settings file when it is made, and
    // files such as input.txt are named relative to the current folder, so both must point into
    // home_ before MakeForm runs. The two handlers are in place before the form exists as well, so
    // nothing it reports is missed.
    void SetUp() override {
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_.path()));
        platform::SetProgramSettingsPath(home_.file("config/Ticklane/Ticklane.conf"));
        // Answers Ok at once, so a test reads a message from the list and has no box to press.
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            messages_.push_back(request);
            return platform::MessageAnswer::Ok;
        });
        // The body is recorded before the answer is given, so notifications_ also holds those
        // refused while notificationServiceUp_ is false. Counts therefore keep rising in a test
        // that switches the service off.
        platform::SetNotificationSender([this](const platform::Notification& notification) {
            notifications_.push_back(notification.body);
            return notificationServiceUp_;
        });
        MakeForm();
    }

    // Load threads must be finished before the form they report to is destroyed. The wait is an
    // EXPECT, so the steps after it still run when it times out. Both handlers capture this
    // fixture and have to be removed before it goes, and the current folder is moved back out of
    // home_ before the members are destroyed.
    void TearDown() override {
        EXPECT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
        form_.reset();
        platform::SetNotificationSender({});
        platform::SetMessageHandler(nullptr);
        QDir::setCurrent(startFolder_);
    }

    // Stands for a fresh start of the program: session and window are both new, so what survives
    // came from the files. The old form goes first because it was built on the old session, which
    // the next assignment destroys. Pointers taken from the previous form, such as its actions,
    // are invalid afterwards.
    void MakeForm() {
        form_.reset();
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<TFormQuote>(*session_);
        form_->show();
        testsupport::SpinEvents(20);
    }

    // Points the window at the test's own quote site. The ASSERT keeps the address from being used
    // when the site did not start; it leaves this helper, not the test that called it.
    void LoadFrom(testsupport::QuoteSiteProcess& site) {
        ASSERT_TRUE(site.started()) << site.failure().toStdString();
        form_->Server = *quote::ParseQuoteServer(site.hostPort().toStdString());
    }
    // Starts a delayed load and returns once it no longer counts as running, so a test can look at
    // the table and the notifications on the next line.
    void GetQuotes() {
        form_->BtnQuoteClick();
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
    }
    void GetRealTimeQuotes() {
        form_->BtnQuote1Click();
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->RtLoad.Running(); }));
    }

    // Declared first and so destroyed last, after the form and session that may still use files in
    // it.
    testsupport::TempDir home_;
    QString startFolder_;
    std::vector<platform::MessageRequest> messages_;
    std::vector<std::string> notifications_;
    // Read at the moment a notification is sent, so a test can change it between two loads.
    bool notificationServiceUp_ = true;
    std::unique_ptr<QuoteSession> session_;
    // Declared after session_, so it is destroyed before the session it refers to.
    std::unique_ptr<TFormQuote> form_;
};

TEST_F(OptionsTest, OptionsMenuComesLastAndStartsWithEverythingOff) {
    const QList<QAction*> menus = form_->menuBar()->actions();
    ASSERT_EQ(menus.size(), 5);
    EXPECT_EQ(testsupport::Caption(menus[3]->text()), "Window Sizing");
    EXPECT_EQ(testsupport::Caption(menus[4]->text()), "Options");
    std::vector<QString> items;
    for (const QAction* action : form_->Options1->actions()) {
        items.push_back(testsupport::Caption(action->text()));
    }
    EXPECT_EQ(items,
              (std::vector<QString>{"Price Alerts...", "Colour-Blind Palette",
                                    "Stale Quotes in Italics", "Export Quotes...",
                                    "Quote Source...", "Holdings Tab", "Holdings Currency...",
                                    "Today Column in Holdings", "Charts in Ticklane's Window"}));
    EXPECT_TRUE(form_->ColourBlindPalette1->isCheckable());
    EXPECT_FALSE(form_->ColourBlindPalette1->isChecked());
    EXPECT_FALSE(form_->MarkStaleQuotes1->isChecked());
    EXPECT_FALSE(form_->TodayColumn1->isChecked());
    EXPECT_FALSE(form_->ChartWindow1->isChecked());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(home_.file("config/Ticklane/Ticklane.conf"))))
        << "nothing is written until an option is changed";
    EXPECT_EQ(form_->AdvLabel->palette().color(QPalette::WindowText), kGreen);
    EXPECT_EQ(form_->Label1->palette().color(QPalette::WindowText), kRed);
}

// Both grids and the count captions, with the palette off and on; the choice is remembered.
// Whole on the page and within a few pixels of its foot, as at the start.
bool AtTheFootOf(const QWidget& bar, const QWidget& page) {
    constexpr int kFootRoom = 12;
    const int bottom = bar.geometry().bottom();
    return bottom < page.height() && bottom >= page.height() - kFootRoom;
}

// "Resizable": the window can be resized, the grids take the room (what lies below a grid moves
// down, the column headers follow their columns), and the choice is remembered. Off again, the
// window has its sizing item's size and is fixed. However large it is asked to be, it is never
// larger than the screen's free area.
TEST_F(OptionsTest, ResizableLetsTheGridsTakeTheRoomAndIsRemembered) {
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize()) << "fixed until turned on";
    const QSize start = form_->size();
    const QRect grid = form_->QT1->geometry();
    const QRect rtGrid = form_->RT1->geometry();
    const QRect getQuotes = form_->BtnQuote->geometry();
    const QRect statusBar = form_->StatusBar1->geometry();
    const QRect editor = form_->RichEdit2->geometry();
    const QRect editButton = form_->Button5->geometry();
    const int volumeHeader = form_->Label8->x();

    form_->Resizable1->trigger();
    EXPECT_TRUE(platform::ProgramSettings().resizableWindow);
    EXPECT_LT(form_->minimumWidth(), start.width());
    EXPECT_GT(form_->maximumHeight(), start.height());
    form_->resize(start + QSize(200, 150));
    testsupport::SpinEvents(20);
    ASSERT_EQ(form_->size(), start + QSize(200, 150));
    EXPECT_EQ(form_->QT1->geometry(), grid.adjusted(0, 0, 200, 150));
    EXPECT_EQ(form_->RT1->geometry(), rtGrid.adjusted(0, 0, 200, 150));
    EXPECT_EQ(form_->BtnQuote->geometry(), getQuotes.translated(0, 150));
    EXPECT_EQ(form_->StatusBar1->geometry(), statusBar.adjusted(0, 150, 200, 150));
    EXPECT_GT(form_->Label8->x(), volumeHeader + 150) << "the header follows its wider column";
    EXPECT_EQ(form_->RichEdit2->geometry(), editor.adjusted(0, 0, 0, 150));
    EXPECT_EQ(form_->Button5->geometry(), editButton) << "the editor's buttons stand beside it";

    form_->Enlarged1->trigger();  // 115 % of the window as it is, the contents 115 %
    testsupport::SpinEvents(20);
    EXPECT_TRUE(AtTheFootOf(*form_->StatusBar1, *form_->Quotes))
        << "the status bar keeps its place at the foot of the page";

    MakeForm();
    EXPECT_TRUE(form_->Resizable1->isChecked());
    EXPECT_NE(form_->minimumSize(), form_->maximumSize());
    form_->resize(start + QSize(90, 40));
    testsupport::SpinEvents(20);
    form_->Resizable1->trigger();
    testsupport::SpinEvents(20);
    EXPECT_FALSE(platform::ProgramSettings().resizableWindow);
    EXPECT_EQ(form_->size(), start);
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    EXPECT_EQ(form_->QT1->geometry(), grid);

    form_->Resizable1->trigger();
    form_->resize(4000, 3000);
    form_->Enlarged1->trigger();
    testsupport::SpinEvents(20);
    const QRect available = form_->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(form_->frameGeometry()))
        << form_->frameGeometry().width() << "x" << form_->frameGeometry().height();
    EXPECT_TRUE(AtTheFootOf(*form_->StatusBar1, *form_->Quotes))
        << "a window cut to the screen keeps its status bar in sight";
}

TEST_F(OptionsTest, ColourBlindPaletteRecoloursRisesAndFallsAndIsRemembered) {
    {  // the cells written into this form's grids go with it
        testsupport::WrittenCells delayedCells(*form_->QT1);
        testsupport::WrittenCells rtCells(*form_->RT1);
        const float changes[] = {1.5f, -2.0f};
        for (int row = 0; row < 2; ++row) {
            session_->QuoteTbl.Quotes[row] = testsupport::QuoteWithPercent(changes[row]);
            session_->RtQuoteTbl.Quotes[row] =
                testsupport::QuoteWithDirections(changes[row] > 0 ? 1.0 : -1.0, -100.0);
            for (int column = 0; column < 7; ++column) {
                delayedCells.Set(column, row, kInk);
                rtCells.Set(column, row, kInk);
            }
        }
        auto expectColours = [this](const QColor& rise, const QColor& fall) {
            const QImage delayed = Render(*form_->QT1);
            EXPECT_EQ(Ink(delayed, *form_->QT1, 0, 0, 4), rise);
            EXPECT_EQ(Ink(delayed, *form_->QT1, 5, 1, 4), fall);
            form_->PgC1->setCurrentWidget(form_->RealTime);
            const QImage realTime = Render(*form_->RT1);
            EXPECT_EQ(Ink(realTime, *form_->RT1, 3, 0, 2), rise);
            EXPECT_EQ(Ink(realTime, *form_->RT1, 3, 1, 2), fall);
            EXPECT_EQ(Ink(realTime, *form_->RT1, 0, 1, 2), kBlack);
            form_->PgC1->setCurrentWidget(form_->Quotes);
            EXPECT_EQ(form_->AdvLabel->palette().color(QPalette::WindowText), rise);
            EXPECT_EQ(form_->Label1->palette().color(QPalette::WindowText), fall);
        };
        {
            SCOPED_TRACE("off");
            expectColours(kGreen, kRed);
        }
        form_->ColourBlindPalette1->trigger();
        {
            SCOPED_TRACE("on");
            expectColours(kBlindBlue, kBlindOrange);
        }
    }
    // A new start reads the choice back.
    platform::SetProgramSettingsPath(home_.file("config/Ticklane/Ticklane.conf"));
    MakeForm();
    EXPECT_TRUE(form_->ColourBlindPalette1->isChecked());
    EXPECT_EQ(form_->AdvLabel->palette().color(QPalette::WindowText), kBlindBlue);
    form_->ColourBlindPalette1->trigger();
    EXPECT_EQ(form_->AdvLabel->palette().color(QPalette::WindowText), kGreen);
}

// Every rise and fall colour of the window comes from the palette it is given: an edited
// palette recolours both grids and the count captions.
TEST_F(OptionsTest, TheGridsAndCaptionsTakeTheirColoursFromThePalette) {
    testsupport::WrittenCells delayedCells(*form_->QT1);
    testsupport::WrittenCells rtCells(*form_->RT1);
    const float changes[] = {1.5f, -2.0f};
    for (int row = 0; row < 2; ++row) {
        session_->QuoteTbl.Quotes[row] = testsupport::QuoteWithPercent(changes[row]);
        session_->RtQuoteTbl.Quotes[row] = testsupport::QuoteWithDirections(
            changes[row] > 0 ? 1.0 : -1.0, changes[row] > 0 ? -1.0 : 1.0);
        for (int column = 0; column < 7; ++column) {
            delayedCells.Set(column, row, kInk);
            rtCells.Set(column, row, kInk);
        }
    }
    // An edited palette whose colours read on the rows as they are.
    constexpr quote::Palette kEdited{{{10, 20, 30}, 0}, {{150, 60, 20}, 0}};
    const QColor rise(10, 20, 30);
    const QColor fall(150, 60, 20);
    form_->ApplyPalette(kEdited);

    const QImage delayed = Render(*form_->QT1);
    EXPECT_EQ(Ink(delayed, *form_->QT1, 0, 0, 4), rise);
    EXPECT_EQ(Ink(delayed, *form_->QT1, 6, 1, 4), fall);
    form_->PgC1->setCurrentWidget(form_->RealTime);
    const QImage realTime = Render(*form_->RT1);
    EXPECT_EQ(Ink(realTime, *form_->RT1, 3, 0, 2), rise);
    EXPECT_EQ(Ink(realTime, *form_->RT1, 4, 0, 2), fall);
    EXPECT_EQ(Ink(realTime, *form_->RT1, 3, 1, 2), fall);
    EXPECT_EQ(Ink(realTime, *form_->RT1, 4, 1, 2), rise);
    form_->PgC1->setCurrentWidget(form_->Quotes);
    EXPECT_EQ(form_->AdvLabel->palette().color(QPalette::WindowText), rise);
    EXPECT_EQ(form_->Label1->palette().color(QPalette::WindowText), fall);
}

// A stale row's text is drawn in italics once the mark is on; fresh rows look the same.
TEST_F(OptionsTest, StaleRowsAreDrawnInItalicsWhenTheMarkIsOn) {
    using testsupport::DelayedRow;
    session_->QuoteTbl.Rows[0] = DelayedRow("IBM", "3:59pm", "224.90", "+", "2.29", "1.03", "100");
    session_->QuoteTbl.Rows[1] = DelayedRow("OLD", "12/15", "10.00", "-", "0.10", "0.99", "100");
    session_->QuoteTbl.Quotes[0] =
        testsupport::DelayedQuote("IBM", "3:59pm", "224.90", "+", "2.29", "1.03", "100");
    session_->QuoteTbl.Quotes[1] =
        testsupport::DelayedQuote("OLD", "12/15", "10.00", "-", "0.10", "0.99", "100");
    session_->QuoteTbl.RowsStored = 2;
    const std::string rt[] = {testsupport::RtRow("IBM", "2:30pm ET", "224.90", "+", "2.29 (1.03%)",
                                                 "", "0.00 (0.00%)", "224.86", "224.98"),
                              testsupport::RtRow("OLD", "Unknown", "10.00", "-", "0.10 (0.99%)", "",
                                                 "0.00 (0.00%)", "9.99", "10.01")};
    session_->RtQuoteTbl.Quotes[0] = testsupport::RtQuoteOfItems(
        {"IBM", "2:30pm ET", "224.90", "2.29 (1.03%)", "0.00 (0.00%)", "224.86", "224.98"}, 1.0,
        0.0);
    session_->RtQuoteTbl.Quotes[1] = testsupport::RtQuoteOfItems(
        {"OLD", "Unknown", "10.00", "0.10 (0.99%)", "0.00 (0.00%)", "9.99", "10.01"}, 1.0, 0.0);
    session_->RtQuoteTbl.RowsStored = 2;
    testsupport::WrittenCells delayedCells(*form_->QT1);
    testsupport::WrittenCells rtCells(*form_->RT1);
    for (int row = 0; row < 2; ++row) {
        std::snprintf(session_->RtQuoteTbl.Rows[row].Text,
                      sizeof session_->RtQuoteTbl.Rows[row].Text, "%s", rt[row].c_str());
        for (int column = 0; column < 7; ++column) {
            delayedCells.Set(column, row, QStringLiteral("MMWW"));
            rtCells.Set(column, row, QStringLiteral("MMWW"));
        }
    }
    form_->DisplayQR1.ShowLines(2);
    form_->PgC1->setCurrentWidget(form_->RealTime);
    const QImage rtFresh = CellImage(*form_->RT1, 0, 0);
    const QImage rtStale = CellImage(*form_->RT1, 0, 1);
    form_->PgC1->setCurrentWidget(form_->Quotes);
    const QImage fresh = CellImage(*form_->QT1, 0, 0);
    const QImage stale = CellImage(*form_->QT1, 0, 1);

    form_->MarkStaleQuotes1->trigger();
    EXPECT_TRUE(form_->MarksStaleQuotes());
    EXPECT_EQ(CellImage(*form_->QT1, 0, 0), fresh);
    EXPECT_NE(CellImage(*form_->QT1, 0, 1), stale);
    form_->PgC1->setCurrentWidget(form_->RealTime);
    EXPECT_EQ(CellImage(*form_->RT1, 0, 0), rtFresh);
    EXPECT_NE(CellImage(*form_->RT1, 0, 1), rtStale);
}

// A settings file in a folder that cannot be written: each Options choice says in a box that it
// was not saved, and still holds for this run.
TEST_F(OptionsTest, AChoiceThatCannotBeSavedIsSaidAndStillHolds) {
    std::filesystem::create_directories(home_.file("locked"));
    // Written before the folder is locked, since it could not be created afterwards. The palette
    // starts as false, so triggering the action below turns it on.
    home_.write("locked/Ticklane.conf", "[Display]\nColourBlindPalette=false\n");
    testsupport::UnwritableFolder locked(home_.file("locked"));
    // In a folder that still accepts writes the saves would succeed and no message would come, so
    // the test is skipped where the lock cannot be made.
    if (!locked.failure().empty()) {
        GTEST_SKIP() << locked.failure();
    }
    const std::string path = home_.file("locked/Ticklane.conf");
    platform::SetProgramSettingsPath(path);
    MakeForm();
    // Built after MakeForm because it stores action pointers of the new form. Each case pairs an
    // action with a check that its effect is visible in the window, apart from whether it was
    // saved.
    const struct {
        const char* name;
        QAction* action;
        std::function<bool()> holds;
    } cases[] = {
        {"palette", form_->ColourBlindPalette1,
         [this] { return form_->AdvLabel->palette().color(QPalette::WindowText) == kBlindBlue; }},
        {"stale mark", form_->MarkStaleQuotes1, [this] { return form_->MarksStaleQuotes(); }},
        {"holdings tab", form_->HoldingsTab1,
         [this] { return form_->PgC1->indexOf(form_->HoldingsPage) >= 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the count of one below means one box per choice.
        messages_.clear();
        c.action->trigger();
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].caption, "Alter");
        EXPECT_EQ(messages_[0].text, "The settings could not be saved: cannot write " + path +
                                         ". The choice holds until Ticklane closes.");
        EXPECT_TRUE(c.holds());
    }
    // The file is compared in full: three refused saves must not have changed or shortened it.
    EXPECT_EQ(home_.read("locked/Ticklane.conf"), "[Display]\nColourBlindPalette=false\n");
    platform::SetProgramSettingsPath(home_.file("config/Ticklane/Ticklane.conf"));
}

// The dialog is used while it runs modally, as a user would: a timer acts inside its loop.
TEST_F(OptionsTest, AlertsDialogShowsLineErrorsInPlaceAndSavesSafely) {
    home_.write("input_alerts.txt", "IBM above 200\nIBM abov 1\n");
    QString errorsShown;
    int marked = -1;
    // Queued before the click because PriceAlerts1Click returns only after the dialog has closed;
    // the lambda runs inside the dialog's own event loop and must close it. It may capture locals
    // by reference, as they outlive that call.
    QTimer::singleShot(0, [&] {
        TAlertsForm& dialog = *form_->AlertsForm;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.RulesEdit->toPlainText(), "IBM above 200\nIBM abov 1\n");
        errorsShown = dialog.ErrorsList->toPlainText();
        marked = static_cast<int>(dialog.RulesEdit->extraSelections().size());
        dialog.RulesEdit->setPlainText("IBM above 200\nMSFT below 2x\nT move 3");
        EXPECT_NE(dialog.ErrorsList->toPlainText().indexOf("Line 2: \"2x\" is not a number"), -1);
        dialog.SaveButton->click();
    });
    form_->PriceAlerts1Click();
    EXPECT_NE(errorsShown.indexOf("Line 2: unknown word \"abov\""), -1)
        << errorsShown.toStdString();
    // One bad line out of two, so one highlighted stretch in the editor.
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(home_.read("input_alerts.txt"), "IBM above 200\nMSFT below 2x\nT move 3\n");

    // Cancel leaves the file alone.
    QTimer::singleShot(0, [&] {
        form_->AlertsForm->RulesEdit->setPlainText("gone");
        form_->AlertsForm->CancelButton->click();
    });
    form_->PriceAlerts1Click();
    EXPECT_EQ(home_.read("input_alerts.txt"), "IBM above 200\nMSFT below 2x\nT move 3\n");

    // The real-time tab's dialog edits the rules beside its own portfolio.
    form_->Portfolio1->setText(QStringLiteral("tech.txt"));
    form_->PgC1->setCurrentWidget(form_->RealTime);
    // The rules file is named after the portfolio in front: tech.txt leads to tech_alerts.txt, as
    // input.txt led to input_alerts.txt.
    QTimer::singleShot(0, [&] {
        form_->AlertsForm->RulesEdit->setPlainText("AAPL above 1");
        form_->AlertsForm->SaveButton->click();
    });
    form_->PriceAlerts1Click();
    EXPECT_EQ(home_.read("tech_alerts.txt"), "AAPL above 1\n");
    EXPECT_TRUE(messages_.empty());
}

// However many lines cannot be read, the rules keep at least ten lines of room: the list of bad
// lines scrolls.
TEST_F(OptionsTest, AlertsDialogKeepsTenLinesForTheRulesWhateverTheBadLines) {
    std::string rules;
    for (int i = 0; i < 40; ++i) {
        rules += "bad line " + std::to_string(i) + "\n";
    }
    home_.write("input_alerts.txt", rules);
    int linesOfRoom = 0;
    int errorLines = 0;
    bool errorsScroll = false;
    QTimer::singleShot(0, [&] {
        TAlertsForm& dialog = *form_->AlertsForm;
        // Lets the dialog finish its layout, since the heights measured next depend on it.
        testsupport::SpinEvents(20);
        QPlainTextEdit& edit = *dialog.RulesEdit;
        // Whole-number division, so a line that is partly cut off does not count as room.
        linesOfRoom = edit.viewport()->height() / edit.fontMetrics().lineSpacing();
        // Counts separators and adds one: 40 listed lines have 39 line breaks between them.
        errorLines =
            static_cast<int>(dialog.ErrorsList->toPlainText().count(QLatin1Char('\n'))) + 1;
        // A maximum above zero means the list is longer than its view and can be scrolled.
        errorsScroll = dialog.ErrorsList->verticalScrollBar()->maximum() > 0;
        dialog.CancelButton->click();
    });
    form_->PriceAlerts1Click();
    EXPECT_GE(linesOfRoom, 10);
    EXPECT_EQ(errorLines, 40) << "every bad line is listed";
    EXPECT_TRUE(errorsScroll);
}

TEST_F(OptionsTest, AFailedAlertsSaveSaysSoAndKeepsTheOldFile) {
    home_.write("input_alerts.txt", "IBM above 200\n");
    // A folder in the place of the temporary file's folder cannot be: make the save fail by
    // pointing the portfolio into a folder that does not exist.
    form_->Portfolio->setText(QStringLiteral("missing/input.txt"));
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        form_->AlertsForm->RulesEdit->setPlainText("IBM below 1");
        form_->AlertsForm->SaveButton->click();
        // Read between the two clicks: after the failed save, but before Cancel, which is needed
        // to end the modal loop and let the test go on.
        stillOpen = form_->AlertsForm->isVisible();
        form_->AlertsForm->CancelButton->click();
    });
    form_->PriceAlerts1Click();
    EXPECT_TRUE(stillOpen) << "the dialog stays open with the text after a failed save";
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Alter");
    EXPECT_NE(messages_[0].text.find("missing/input_alerts.txt"), std::string::npos);
    EXPECT_EQ(home_.read("input_alerts.txt"), "IBM above 200\n");
}

// Loads from the real quote site: a rule fires once when it becomes true, through the notifier,
// else in the status bar; a failed load checks nothing.
TEST_F(OptionsTest, AlertsFireAfterLoadsOfBothTabs) {
    testsupport::QuoteSiteProcess site;
    LoadFrom(site);
    home_.write("input.txt", "IBM\nMSFT\nZZZZ\n");
    // One of these five lines can fire. The first holds for any ordinary price and the second
    // contradicts it; ZZZZ is a symbol the site does not find, a move of 1000 is out of reach, and
    // the last line is no rule at all but must not stop the others.
    home_.write("input_alerts.txt",
                "IBM above 0.01\nIBM below 0.01\nZZZZ above 0\nMSFT move 1000\nbad line\n");
    GetQuotes();
    ASSERT_EQ(notifications_.size(), 1u);
    // rfind with position 0 looks at the start of the text alone, so a result of 0 means "begins
    // with".
    EXPECT_EQ(notifications_[0].rfind("IBM above 0.01: price ", 0), 0u) << notifications_[0];
    // IBM is first in input.txt, so its quote is in row 0. The price is cut from the fixed-width
    // row text, 14 characters from offset 21, and formatted with two decimals to match the
    // notification.
    const double price =
        QString::fromLatin1(session_->QuoteTbl.Rows[0].Text + 21, 14).trimmed().toDouble();
    EXPECT_NE(notifications_[0].find(QString::number(price, 'f', 2).toStdString()),
              std::string::npos);
    GetQuotes();
    EXPECT_EQ(notifications_.size(), 1u) << "still true: no second firing";

    // The real-time tab keeps its own rule states: the same rule fires there once too.
    form_->PgC1->setCurrentWidget(form_->RealTime);
    GetRealTimeQuotes();
    ASSERT_EQ(notifications_.size(), 2u);
    EXPECT_EQ(notifications_[1].rfind("IBM above 0.01: price ", 0), 0u);

    // No notification service: the tab's status bar says how many fired and the first; its
    // tooltip and the box a click on it opens hold every one (offscreen has no tray).
    notificationServiceUp_ = false;
    // The changed limits make these new rules, so IBM can fire again although "IBM above 0.01"
    // already has. All three fire in one load, which brings the recorded count from 2 to 5 even
    // though the sender now refuses them.
    home_.write("input_alerts.txt", "IBM above 0.02\nMSFT above 0.02\nAAPL above 0.02\n");
    home_.write("input.txt", "IBM\nMSFT\nAAPL\nZZZZ\n");
    form_->PgC1->setCurrentWidget(form_->Quotes);
    GetQuotes();
    ASSERT_EQ(notifications_.size(), 5u);
    QStatusBar& bar = *form_->StatusBar1;
    // The first two entries came from the earlier loads, so this load's alerts are entries 2 to 4
    // and the bar shows the first of them.
    EXPECT_EQ(bar.currentMessage().toStdString(), "3 price alerts: " + notifications_[2]);
    const QString all = QString::fromStdString(notifications_[2] + "\n" + notifications_[3] + "\n" +
                                               notifications_[4]);
    QHelpEvent hover(QEvent::ToolTip, QPoint(20, bar.height() / 2),
                     bar.mapToGlobal(QPoint(20, bar.height() / 2)));
    QApplication::sendEvent(&bar, &hover);
    EXPECT_EQ(QToolTip::text(), all);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, bar.height() / 2));
    ui::AlertStatus& status = ui::AlertStatus::Of(bar);
    ASSERT_NE(status.ListBox(), nullptr);
    EXPECT_TRUE(status.ListBox()->isVisible());
    EXPECT_EQ(status.ListText()->toPlainText(), all);
    // Closed here so that the visibility check after the next click cannot be met by a box left
    // open.
    status.ListBox()->close();
    // The next status text takes the alerts' place, and a click then opens nothing.
    bar.showMessage(QStringLiteral("Getting quotes"));
    EXPECT_TRUE(status.Shown().isEmpty());
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, bar.height() / 2));
    EXPECT_FALSE(status.ListBox()->isVisible());

    // A failed load checks nothing.
    home_.write("input_alerts.txt", "IBM above 0.03\n");
    // The limit of 0.03 is new and would fire after a load that worked, so a count that stays at 5
    // shows that the rules were not checked.
    site.stop();
    GetQuotes();
    EXPECT_EQ(notifications_.size(), 5u);
}

TEST_F(OptionsTest, ExportWritesTheCsvOfTheTabInFront) {
    testsupport::QuoteSiteProcess site;
    LoadFrom(site);
    home_.write("input.txt", "IBM\nMSFT\nZZZZ\n");
    GetQuotes();
    form_->PgC1->setCurrentWidget(form_->RealTime);
    GetRealTimeQuotes();

    QString target = QString::fromStdString(home_.file("rt.csv"));
    form_->ChooseExportFile = [&target] { return target; };
    form_->ExportQuotes1->trigger();
    const std::string rt = home_.read("rt.csv");
    EXPECT_EQ(
        rt.rfind(
            "Symbol,Time,Trade,Change,%Change,After Hrs Chg,After Hrs %Chg,Bid,Ask,Status\r\nIBM,",
            0),
        0u)
        << rt;
    EXPECT_EQ(std::count(rt.begin(), rt.end(), '\n'), 4);

    form_->PgC1->setCurrentWidget(form_->Quotes);
    target = QString::fromStdString(home_.file("delayed.csv"));
    form_->ExportQuotes1->trigger();
    EXPECT_EQ(home_.read("delayed.csv"), quote::DelayedCsv(quote::QuotesOf(session_->QuoteTbl)));
    // A not-found row has a status and no figures a spreadsheet could take for a price.
    EXPECT_NE(home_.read("delayed.csv").find("\r\nZZZZ,,,,,,,not found\r\n"), std::string::npos);

    // A choice that cannot be written is reported and leaves nothing behind.
    target = QString::fromStdString(home_.file("no/such/folder.csv"));
    form_->ExportQuotes1->trigger();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Alter");
    // Cancelled: nothing happens.
    target.clear();
    form_->ExportQuotes1->trigger();
    EXPECT_EQ(messages_.size(), 1u);
}

}  // namespace
