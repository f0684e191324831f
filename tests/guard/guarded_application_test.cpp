// The application object of the window programs: exceptions thrown from event handlers are shown
// and the event loop goes on; one that escapes start-up is shown and the program ends with 0.

#include <QCoreApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/SanitizerSymbols.h"
#include "ui/GuardedApplication.h"

// An exception thrown from a click handler unwinds through Qt's event delivery, which is not
// written for exceptions: the event's points and the button's guard pointer that Qt held on the
// way are never freed. That is the price of going on after such a fault, not a leak of ours, so
// the leak checker of the sanitizer run leaves these Qt frames alone in this program only.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:QMutableEventPoint::detach\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QArrayData::allocate\n";
}

using ui::GuardedApplication;

namespace {

constexpr const char* kThrowAtStart = "--throw-at-start";

class GuardedApplicationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GuardedApplication::SetExceptionReporter(
            [this](const QString& text) { shown_.push_back(text.toStdString()); });
    }
    void TearDown() override { GuardedApplication::SetExceptionReporter(nullptr); }

    std::vector<std::string> shown_;
};

void Click(QPushButton& button) {
    const QPointF at(button.width() / 2.0, button.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &release);
}

TEST_F(GuardedApplicationTest, AnExceptionFromAClickHandlerIsShownAndTheWindowGoesOn) {
    QPushButton button(QStringLiteral("Throw"));
    button.resize(80, 25);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        ++clicks;
        throw std::runtime_error("the handler failed");
    });

    Click(button);
    ASSERT_EQ(shown_, std::vector<std::string>{"the handler failed"});
    Click(button);  // the button still works, and so does the next handler's throw
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(GuardedApplicationTest, ExceptionsFromTimersAreShownAndTheEventLoopRunsOn) {
    QEventLoop loop;
    QTimer::singleShot(0, [] { throw std::logic_error("a timer failed"); });
    QTimer::singleShot(5, [] { throw 42; });  // not a standard exception
    bool later = false;
    QTimer::singleShot(20, [&] {
        later = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(later) << "the loop went on after both throws";
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], "a timer failed");
    EXPECT_EQ(shown_[1], "An unknown exception occurred.");
}

TEST(GuardedApplicationStartTest, AnExceptionEscapingStartUpIsShownAndEndsWithStatusZero) {
    QProcess program;
    program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kThrowAtStart)});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "shown: start-up failed\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The suppressions above name functions.
    if (!testsupport::SanitizerNamesFunctions(argv[0])) {
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir runtimeDir;  // as the other test programs: no warning of a missing one
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    GuardedApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == kThrowAtStart) {
        GuardedApplication::SetExceptionReporter([](const QString& text) {
            std::printf("shown: %s\n", text.toLocal8Bit().constData());
        });
        throw std::runtime_error("start-up failed");
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
