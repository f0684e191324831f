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

TEST(MessageBoxConcurrency, ABoxAskedForByAWorkerIsShownOnTheWindowThread) {
    HandlerReset reset;
    std::atomic<bool> handlerOnWindowThread{false};
    SetMessageHandler([&](const MessageRequest&) {
        handlerOnWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return MessageAnswer::Cancel;
    });
    std::atomic<int> answer{-1};
    class Asker : public TThread {
      public:
        explicit Asker(std::atomic<int>& answer) : answer_(answer) {}

      protected:
        void Execute() override {
            answer_ = static_cast<int>(ShowMessage("Sort", "text", MessageButtons::OkCancel));
        }

      private:
        std::atomic<int>& answer_;
    };
    Asker asker(answer);
    asker.Start();
    ASSERT_TRUE(testsupport::WaitFor([] { return TThread::RunningCount() == 0; }));
    asker.Join();
    EXPECT_TRUE(handlerOnWindowThread);
    EXPECT_EQ(answer, static_cast<int>(MessageAnswer::Cancel));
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
