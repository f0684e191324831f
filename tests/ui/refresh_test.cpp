// Automatic refresh of both quote tabs on the real window: the lists, the intervals, the state
// table driven through the check boxes, the lists and the timers' ticks (no real waiting).

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "ui/Tickform.h"

using ui::TFormQuote;

namespace {

using platform::MessageRequest;

// Paired by index with kDelayedIntervals: item i has to give interval i, so the two lists must be
// changed together.
const std::vector<std::string> kDelayedItems = {"2 minutes",  "5 minutes",  "10 minutes",
                                                "15 minutes", "20 minutes", "30 minutes",
                                                "45 minutes", "60 minutes"};
// In milliseconds: "45 minutes" at index 6 is 45 * 60 * 1000 = 2700000.
const std::vector<int> kDelayedIntervals = {120000,  300000,  600000,  900000,
                                            1200000, 1800000, 2700000, 3600000};
// A list of its own, so the same index means another time on each tab: index 3 is 15 minutes on
// the delayed tab but 5 minutes here.
const std::vector<std::string> kRealTimeItems = {
    "30 seconds", "1 minute", "2 minutes", "5 minutes", "10 minutes", "15 minutes", "20 minutes"};
const std::vector<int> kRealTimeIntervals = {30000, 60000, 120000, 300000, 600000, 900000, 1200000};

// Drives the form's refresh through its check boxes, lists and timers. Time is not waited for:
// Tick fires a timer's signal by hand. Since the current folder starts without a portfolio, a load
// reveals itself by an error message, which the handler records in messages_.
class RefreshTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // No portfolio in the current folder: a load that starts ends at once with its report.
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_.path()));
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<TFormQuote>(*session_);
        platform::SetMessageHandler([this](const MessageRequest& request) {
            messages_.push_back(request);
            return platform::MessageAnswer::Ok;
        });
    }

    void TearDown() override {
        // Loads run on worker threads. They must have ended before the handler and the form go
        // away, since a load still running could have a report to deliver.
        EXPECT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
        platform::SetMessageHandler(nullptr);
        form_.reset();
        QDir::setCurrent(startFolder_);
    }

    // As the user does it: the list's selection moves, then the list reports the choice.
    static void ChooseItem(QComboBox& box, int index) {
        box.setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by
        // hand. It also goes out when the index did not change, which the test of choosing the
        // same interval twice relies on.
        emit box.activated(index);
    }

    // Uses click and not setChecked so that clicked is emitted as for a user. A click toggles,
    // hence the check first: a box already in the wanted state is left alone and emits nothing.
    static void SetChecked(QCheckBox& box, bool checked) {
        if (box.isChecked() != checked) {
            box.click();
        }
    }

    // timeout is a private signal that outside code cannot emit, so it is invoked by name. The
    // call is direct, so the form's slot has run when this returns. It does not touch the timer
    // itself: whether it is active afterwards is the form's decision.
    static void Tick(QTimer& timer) { ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout")); }

    // Starts a load of a tab that stays running: its portfolio exists and the site it asks
    // never answers. EndStalledLoad stops it and takes the portfolio away again.
    void StartStalledLoad(void (TFormQuote::*click)()) {
        // The portfolio and the server have to be in place before the click; without the file the
        // load would end at once and nothing would be running.
        home_.write("input.txt", "IBM\n");
        stalled_ = std::make_unique<testsupport::RawServer>(testsupport::RawReply{"", 60000});
        form_->Server = {"127.0.0.1", stalled_->port()};
        (form_.get()->*click)();
    }
    void EndStalledLoad(quote::LoadController& load, QPushButton& button) {
        // Joins the worker first, so that it no longer uses the server or the portfolio taken away
        // below.
        load.StopAndJoin();
        // A stop is the window's close: it leaves the tab as it was mid-load. The button goes
        // back as the load's end would have put it.
        button.setEnabled(true);
        stalled_.reset();
        // Back to the starting state of the fixture: the next load finds no portfolio and reports
        // it.
        std::filesystem::remove(home_.file("input.txt"));
    }

    static std::vector<std::string> Items(const QComboBox& box) {
        std::vector<std::string> items;
        for (int i = 0; i < box.count(); ++i) {
            items.push_back(box.itemText(i).toStdString());
        }
        return items;
    }

    testsupport::TempDir home_;
    QString startFolder_;
    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<TFormQuote> form_;
    std::vector<MessageRequest> messages_;
    // Held between StartStalledLoad and EndStalledLoad, because the connection must stay open for
    // as long as the load is to hang.
    std::unique_ptr<testsupport::RawServer> stalled_;
};

TEST_F(RefreshTest, BothListsStartWithTheirItemsAndNoChoice) {
    EXPECT_EQ(Items(*form_->ComboBox), kDelayedItems);
    EXPECT_EQ(Items(*form_->ComboBox1), kRealTimeItems);
    for (QComboBox* box : {form_->ComboBox, form_->ComboBox1}) {
        // Index -1 is Qt's "nothing selected"; the list then shows its placeholder text.
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_EQ(box->placeholderText().toStdString(), "Refresh Time");
    }
    EXPECT_FALSE(form_->Timer->isActive());
    EXPECT_FALSE(form_->Timer1->isActive());
    EXPECT_FALSE(form_->CheckBox->isChecked());
    EXPECT_FALSE(form_->CheckBox3->isChecked());
}

TEST_F(RefreshTest, EveryItemGivesTheIntervalItsCaptionNames) {
    // The box is checked first, since a choice made while it is off does not start the timer. From
    // then on each choice replaces the interval of the running timer.
    SetChecked(*form_->CheckBox, true);
    for (int i = 0; i < static_cast<int>(kDelayedIntervals.size()); ++i) {
        ChooseItem(*form_->ComboBox, i);
        EXPECT_TRUE(form_->Timer->isActive()) << kDelayedItems[i];
        EXPECT_EQ(form_->Timer->interval(), kDelayedIntervals[i]) << kDelayedItems[i];
    }
    SetChecked(*form_->CheckBox3, true);
    for (int i = 0; i < static_cast<int>(kRealTimeIntervals.size()); ++i) {
        ChooseItem(*form_->ComboBox1, i);
        EXPECT_TRUE(form_->Timer1->isActive()) << kRealTimeItems[i];
        EXPECT_EQ(form_->Timer1->interval(), kRealTimeIntervals[i]) << kRealTimeItems[i];
    }
}

// Walks one timer through the tab's states in order, each step starting from the one before. A
// choice made with the box off is thrown away here, which is where this tab differs from the
// real-time one.
TEST_F(RefreshTest, QuotesTabSwitchesOnOnlyWithABoxCheckedAndAnIntervalChosen) {
    QCheckBox& check = *form_->CheckBox;
    QComboBox& list = *form_->ComboBox;
    QTimer& timer = *form_->Timer;

    SetChecked(check, true);  // no interval yet
    EXPECT_TRUE(check.isChecked());
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(list.currentIndex(), -1);

    ChooseItem(list, 1);  // "5 minutes"
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 300000);

    SetChecked(check, false);  // only the next tick stops it
    EXPECT_TRUE(timer.isActive());

    ChooseItem(list, 0);  // "2 minutes" while off: the choice is cleared
    EXPECT_EQ(list.currentIndex(), -1);
    // The timer was still running from the 5 minutes chosen before; clearing the choice stops it
    // at once, without waiting for a tick.
    EXPECT_FALSE(timer.isActive());

    // The cleared choice leaves nothing to apply, so checking the box alone does not start the
    // timer until the list is used again.
    SetChecked(check, true);  // still nothing chosen
    EXPECT_FALSE(timer.isActive());
    ChooseItem(list, 0);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 120000);
}

// The counterpart of the test above: here a choice made while off stays selected and takes effect
// once the box is checked.
TEST_F(RefreshTest, RealTimeTabKeepsAChoiceMadeWhileOff) {
    QCheckBox& check = *form_->CheckBox3;
    QComboBox& list = *form_->ComboBox1;
    QTimer& timer = *form_->Timer1;

    SetChecked(check, true);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(list.currentIndex(), -1);
    SetChecked(check, false);

    ChooseItem(list, 2);  // "2 minutes" while off: kept, timer stays off
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_FALSE(timer.isActive());

    SetChecked(check, true);  // the kept choice applies now
    EXPECT_TRUE(timer.isActive());
    // Index 2 in this list, chosen while the box was off.
    EXPECT_EQ(timer.interval(), 120000);

    SetChecked(check, false);
    EXPECT_TRUE(timer.isActive());
    ChooseItem(list, 0);  // while off: kept, and the running timer is left to its next tick
    EXPECT_EQ(list.currentIndex(), 0);
    // Index 0 would be 30000; the old interval shows that the new choice has not reached the
    // running timer.
    EXPECT_EQ(timer.interval(), 120000);
}

// A refresh already under way must keep its remaining time when the user picks the same interval
// or switches off and on, and start over only for a different one.
TEST_F(RefreshTest, ChoosingTheSameIntervalAgainDoesNotRestartTheWait) {
    struct Tab {
        QCheckBox* check;
        QComboBox* list;
        QTimer* timer;
        // The interval of index 4, the second choice below: 20 minutes on the delayed tab, 10
        // minutes on the real-time tab.
        int nextInterval;
    };
    constexpr int kElapsedMs = 60;
    for (const Tab& tab : {Tab{form_->CheckBox, form_->ComboBox, form_->Timer, 1200000},
                           Tab{form_->CheckBox3, form_->ComboBox1, form_->Timer1, 600000}}) {
        // Millisecond bookkeeping, so that a restart shows in the remaining time.
        tab.timer->setTimerType(Qt::PreciseTimer);
        SetChecked(*tab.check, true);
        ChooseItem(*tab.list, 3);
        ASSERT_TRUE(tab.timer->isActive());
        const int interval = tab.timer->interval();
        // Lets real time pass without running events, so the remaining time drops by at least
        // kElapsedMs.
        QThread::msleep(kElapsedMs);

        ChooseItem(*tab.list, 3);
        // For 900000 ms the bound is 899950: a wait that went on has at most 899940 left, while a
        // restarted one would be back near 900000. The 10 ms are slack for rounding.
        EXPECT_LE(tab.timer->remainingTime(), interval - kElapsedMs + 10)
            << "choosing the same interval restarted the wait";
        // Unchecking leaves the timer running, so checking again finds it active with the same
        // interval.
        SetChecked(*tab.check, false);
        SetChecked(*tab.check, true);
        EXPECT_LE(tab.timer->remainingTime(), interval - kElapsedMs + 10)
            << "switching on again restarted the wait";

        ChooseItem(*tab.list, 4);
        EXPECT_EQ(tab.timer->interval(), tab.nextInterval);
        EXPECT_TRUE(tab.timer->isActive());
        // Above 1199940 for the delayed tab: time carried over from the old wait would put it at
        // or below that.
        EXPECT_GT(tab.timer->remainingTime(), tab.nextInterval - kElapsedMs)
            << "a new interval starts the wait anew";
    }
}

TEST_F(RefreshTest, ATickWithTheBoxUncheckedBringsTheTabFrontAndStopsWithoutALoad) {
    // A text in the list editor to show that ticks leave it alone.
    form_->RichEdit2->setPlainText("IBM\nGE");
    SetChecked(*form_->CheckBox, true);
    ChooseItem(*form_->ComboBox, 0);
    SetChecked(*form_->CheckBox3, true);
    ChooseItem(*form_->ComboBox1, 0);
    // Both timers go on running after this; only their next tick notices that the box is off.
    SetChecked(*form_->CheckBox, false);
    SetChecked(*form_->CheckBox3, false);
    // A marker: starting a delayed load empties this field, so a "7" that survives means none was
    // started.
    form_->Adv->setText("7");

    // Another tab is put in front so that the switch made by the tick can be seen.
    form_->PgC1->setCurrentWidget(form_->Historical);
    Tick(*form_->Timer);
    EXPECT_EQ(form_->PgC1->currentWidget(), form_->Quotes);
    EXPECT_FALSE(form_->Timer->isActive());

    form_->PgC1->setCurrentWidget(form_->Historical);
    Tick(*form_->Timer1);
    EXPECT_EQ(form_->PgC1->currentWidget(), form_->RealTime);
    EXPECT_FALSE(form_->Timer1->isActive());

    // Gives a load or message that was only queued the chance to appear before its absence is
    // checked.
    testsupport::SpinEvents(50);
    EXPECT_EQ(platform::TThread::RunningCount(), 0);
    EXPECT_EQ(form_->Adv->text().toStdString(), "7") << "no load started";
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(form_->RichEdit2->toPlainText().toStdString(), "IBM\nGE");
}

TEST_F(RefreshTest, ATickWithTheBoxCheckedStartsALoadUnlessOneRuns) {
    SetChecked(*form_->CheckBox, true);
    ChooseItem(*form_->ComboBox, 0);
    form_->Adv->setText("7");

    // A load of the tab is still running: the tick is ignored, the refresh stays on.
    StartStalledLoad(&TFormQuote::BtnQuoteClick);
    // Set again because the load just started has emptied it; from here on only a second load
    // could clear it.
    form_->Adv->setText("7");
    form_->PgC1->setCurrentWidget(form_->RealTime);
    Tick(*form_->Timer);
    // The tab comes to the front even when the tick starts no load.
    EXPECT_EQ(form_->PgC1->currentWidget(), form_->Quotes);
    EXPECT_TRUE(form_->Timer->isActive());
    testsupport::SpinEvents(50);
    EXPECT_EQ(form_->Adv->text().toStdString(), "7");
    EXPECT_TRUE(messages_.empty());

    // Ends the running load so that the same tick now has a free tab; the timer and the check box
    // are left as they were.
    EndStalledLoad(form_->DelayedLoad, *form_->BtnQuote);
    form_->PgC1->setCurrentWidget(form_->Historical);
    Tick(*form_->Timer);
    EXPECT_EQ(form_->PgC1->currentWidget(), form_->Quotes);
    EXPECT_TRUE(form_->Timer->isActive());
    // The emptied marker is the immediate sign of the start; the message and the end of the load
    // come later from the worker, hence the waits.
    EXPECT_EQ(form_->Adv->text().toStdString(), "") << "Get Quotes ran";
    // The load finds no portfolio here and reports it.
    EXPECT_TRUE(testsupport::WaitFor([this] { return !messages_.empty(); }));
    EXPECT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
}

TEST_F(RefreshTest, ARealTimeTickStartsItsLoadUnlessOneRuns) {
    SetChecked(*form_->CheckBox3, true);
    ChooseItem(*form_->ComboBox1, 0);

    // The same two steps as on the delayed tab, with this tab's button here and its own load
    // object when the load is ended.
    StartStalledLoad(&TFormQuote::BtnQuote1Click);
    Tick(*form_->Timer1);
    EXPECT_EQ(form_->PgC1->currentWidget(), form_->RealTime);
    EXPECT_TRUE(form_->Timer1->isActive());
    testsupport::SpinEvents(50);
    // The running load is stalled and the tick was ignored, so there is nothing to report yet.
    EXPECT_TRUE(messages_.empty());

    EndStalledLoad(form_->RtLoad, *form_->BtnQuote1);
    form_->PgC1->setCurrentWidget(form_->Quotes);
    Tick(*form_->Timer1);
    EXPECT_EQ(form_->PgC1->currentWidget(), form_->RealTime);
    EXPECT_TRUE(form_->Timer1->isActive());
    // The portfolio is gone again, so the report proves that this tick did start a load.
    EXPECT_TRUE(testsupport::WaitFor([this] { return !messages_.empty(); }));
    EXPECT_TRUE(testsupport::WaitFor([this] { return !form_->RtLoad.Running(); }));
}

}  // namespace
