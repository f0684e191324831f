#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

struct HandlerReset {
    ~HandlerReset() { SetMessageHandler(nullptr); }
};

}  // namespace

TEST(MessageBox, TheHandlerSeesTheRequestAndGivesTheAnswer) {
    HandlerReset reset;
    std::vector<MessageRequest> seen;
    SetMessageHandler([&](const MessageRequest& request) {
        seen.push_back(request);
        return request.buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                           : MessageAnswer::Ok;
    });
    EXPECT_EQ(ShowMessage("Alter", "Are you sure?", MessageButtons::OkCancel),
              MessageAnswer::Cancel);
    EXPECT_EQ(ShowMessage("Sort", "Finished"), MessageAnswer::Ok);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Alter");
    EXPECT_EQ(seen[0].text, "Are you sure?");
    EXPECT_EQ(seen[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(seen[1].buttons, MessageButtons::Ok);
}

// A worker never waits for a box: it posts the step that shows one, and the box is shown on the
// window thread after the worker has gone on.
TEST(MessageBoxConcurrency, ABoxAWorkerPostsIsShownOnTheWindowThread) {
    HandlerReset reset;
    std::atomic<bool> handlerOnWindowThread{false};
    std::atomic<int> shown{0};
    SetMessageHandler([&](const MessageRequest&) {
        handlerOnWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++shown;
        return MessageAnswer::Ok;
    });
    class Teller : public TThread {
      protected:
        void Execute() override {
            Post([] { ShowMessage("Alter", "File in use by another application."); });
        }
    };
    Teller teller;
    teller.Start();
    teller.Join();  // without the event loop turning: the worker did not wait for the box
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return shown == 1; }));
    EXPECT_TRUE(handlerOnWindowThread);
}

TEST(Browser, TheOpenerIsReplaceable) {
    EXPECT_FALSE(OpenUrl("http://localhost/q/bc?s=IBM&t=1y"));  // none installed
    std::vector<std::string> opened;
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return url.find("IBM") != std::string::npos;
    });
    EXPECT_TRUE(OpenUrl("http://localhost/q/bc?s=IBM&t=1y"));
    EXPECT_FALSE(OpenUrl("http://localhost/q/bc?s=XX&t=1y"));
    SetUrlOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"http://localhost/q/bc?s=IBM&t=1y",
                                                "http://localhost/q/bc?s=XX&t=1y"}));
}
