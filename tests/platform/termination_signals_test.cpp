// The signal bridge: a signal runs the action on the event loop, and the bridge closes what it
// opened and puts back the handlers it replaced, when its owner goes and when it fails.

#include <QObject>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "platform/TerminationSignals.h"
#include "support/TestSupport.h"

namespace {

// The handler in place for a signal now.
void (*HandlerOf(int number))(int) {
    struct sigaction current {};
    ::sigaction(number, nullptr, &current);
    return current.sa_handler;
}

TEST(TerminationSignals, ASignalRunsTheActionAndTheBridgeLeavesNothingBehind) {
    const int fdsBefore = testsupport::OpenFdCount();
    const auto handlerBefore = ::signal(SIGUSR1, SIG_IGN);
    {
        auto owner = std::make_unique<QObject>();
        int runs = 0;
        ASSERT_TRUE(platform::OnTerminationSignals(owner.get(), {SIGUSR1}, [&runs] { ++runs; }));
        EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore + 2);
        EXPECT_NE(HandlerOf(SIGUSR1), SIG_IGN);
        ::raise(SIGUSR1);
        EXPECT_TRUE(testsupport::WaitFor([&runs] { return runs == 1; }, 5000));
        owner.reset();
        EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore);
        EXPECT_EQ(HandlerOf(SIGUSR1), SIG_IGN);
    }
    // SIGKILL cannot be caught: the bridge fails after installing SIGUSR1's handler and undoes it.
    QObject owner;
    EXPECT_FALSE(platform::OnTerminationSignals(&owner, {SIGUSR1, SIGKILL}, [] {}));
    EXPECT_EQ(testsupport::OpenFdCount(), fdsBefore);
    EXPECT_EQ(HandlerOf(SIGUSR1), SIG_IGN);
    ::signal(SIGUSR1, handlerBefore);
}

}  // namespace
