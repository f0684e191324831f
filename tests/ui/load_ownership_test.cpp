// The window's loads have an owner: "a load runs" turns false in the step that enables "Get
// Quotes" again, so Sort and Find work as soon as the button does; and closing the window during
// a stalled load stops and joins it at once, leaving no thread and no descriptor behind.

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "quote/QuoteServer.h"
#include "sort/SortAandR.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"
#include "tests/ui/WindowFixture.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

using ui::QuoteGrid;
using ui::TFormQuote;

namespace {

using platform::MessageRequest;

constexpr const char* kFindRefused =
    "Find symbol function is not available until all quotes have loaded";

class LoadOwnershipTest : public testsupport::WindowInHomeFolder {
  protected:
    void SetUp() override {
        WindowInHomeFolder::SetUp();
        form_->FindPauseMs = 0;
    }
};

// Calls `then` on the next turn of the event loop after "Get Quotes" becomes enabled.
class WhenEnabled : public QObject {
  public:
    WhenEnabled(QPushButton& button, std::function<void()> then)
        : button_(button), then_(std::move(then)) {
        button_.installEventFilter(this);
    }
    ~WhenEnabled() override { button_.removeEventFilter(this); }
    int times = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &button_ && event->type() == QEvent::EnabledChange && button_.isEnabled()) {
            ++times;
            QTimer::singleShot(0, this, then_);
        }
        return false;
    }

  private:
    QPushButton& button_;
    std::function<void()> then_;
};

TEST_F(LoadOwnershipTest, SortAndFindWorkAsSoonAsGetQuotesIsEnabledAgain) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    form_->Server = *quote::ParseQuoteServer(site.hostPort().toStdString());
    home_.write("input.txt", "MSFT\nAAPL\nIBM\n");
    form_->Edit2->setText("IBM");

    // A user who sees the button enabled sorts and looks a symbol up at once.
    WhenEnabled user(*form_->BtnQuote, [this] {
        form_->Alphabetically1Click();
        form_->Button2Click();
    });
    form_->BtnQuoteClick();
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return user.times == 1 && !form_->DelayedLoad.Running(); }));
    testsupport::SpinEvents(50);

    for (const MessageRequest& message : messages_) {
        EXPECT_NE(message.text, sort::kSortRefusedText);
        EXPECT_NE(message.text, kFindRefused);
    }
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(form_->QT1->Row(), 1) << "IBM found in row 1 of the sorted grid";
}

TEST_F(LoadOwnershipTest, ClosingDuringAStalledLoadStopsAndJoinsItLeavingNothingBehind) {
    struct Case {
        const char* name;
        void (TFormQuote::*click)();
    };
    const Case cases[] = {{"delayed", &TFormQuote::BtnQuoteClick},
                          {"real-time", &TFormQuote::BtnQuote1Click}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form_ = std::make_unique<TFormQuote>(*session_);
        form_->show();
        home_.write("input.txt", "IBM\nMSFT\n");
        // The site takes the request and then says nothing for longer than any test waits; the
        // load's own receive limit is longer still, so only the close can end the wait.
        testsupport::RawServer server(testsupport::RawReply{"", 600000});
        form_->Server = {"127.0.0.1", server.port()};
        form_->Timing.receiveIdleMs = 1200000;
        const int fdsBefore = testsupport::OpenFdCountWithoutEventFds();

        (form_.get()->*c.click)();
        ASSERT_TRUE(testsupport::WaitFor([&] { return server.requests().size() == 1; }));
        ASSERT_EQ(platform::TThread::RunningCount(), 1);

        form_->close();
        EXPECT_EQ(platform::TThread::RunningCount(), 0) << "the load was joined by the close";
        EXPECT_FALSE(form_->DelayedLoad.Running());
        EXPECT_FALSE(form_->RtLoad.Running());
        EXPECT_TRUE(testsupport::WaitFor([&] { return server.clientHangUps() == 1; }))
            << "the load hung up before the site's stall ran out";
        // Counted once the site has closed its side too.
        EXPECT_EQ(testsupport::OpenFdCountWithoutEventFds(), fdsBefore)
            << "socket, portfolio and capture file closed";
        EXPECT_TRUE(messages_.empty());
    }
}

}  // namespace
