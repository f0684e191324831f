// The desktop's secret store through QtKeychain, against the real Secret Service
// (gnome-keyring-daemon) on a private session bus: what is kept is read back by another client
// and is nowhere in the clear; without a store, and with one that never answers, every call says
// so in time, with the reason and without the secret.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/SecretServiceStore.h"
#include "support/SecretServiceBus.h"
#include "support/TestSupport.h"

namespace {

using platform::KeyStoreAnswer;
using platform::KeyStoreOutcome;
using testsupport::SecretServiceBus;

constexpr const char* kTestService = "Ticklane test";
constexpr const char* kKey = "K3y-of-the-test-0042";

#define REQUIRE_BUS(bus)                               \
    if (!(bus).started()) {                            \
        GTEST_SKIP() << (bus).failure().toStdString(); \
    }

// Every answer a call gets, in the order they came.
struct Answers {
    std::vector<KeyStoreAnswer> got;
    platform::KeyStoreDone Take() {
        return [this](const KeyStoreAnswer& answer) { got.push_back(answer); };
    }
    // The one answer of the call, once it came.
    std::optional<KeyStoreAnswer> Await(int timeoutMs = 20000) {
        testsupport::WaitFor([this] { return !got.empty(); }, timeoutMs);
        if (got.empty()) {
            return std::nullopt;
        }
        KeyStoreAnswer answer = got.front();
        got.clear();
        return answer;
    }
};

TEST(SecretServiceStore, KeepsReadsAndRemovesAKeyInTheRealSecretService) {
    SecretServiceBus bus(SecretServiceBus::Store::Keyring);
    REQUIRE_BUS(bus);
    platform::SecretServiceStore store(QString::fromLatin1(kTestService));
    Answers answers;

    store.Read("stooq", answers.Take());
    std::optional<KeyStoreAnswer> answer = answers.Await();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, KeyStoreOutcome::NotFound) << answer->reason;

    store.Write("stooq", kKey, answers.Take());
    answer = answers.Await();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, KeyStoreOutcome::Done) << answer->reason;
    EXPECT_EQ(bus.Lookup("stooq", QString::fromLatin1(kTestService)), kKey)
        << "another client of the store reads the same key";
    EXPECT_FALSE(testsupport::AnyFileHolds(bus.keyringHome(), kKey))
        << "the keyring keeps it encrypted";
    EXPECT_FALSE(
        testsupport::AnyFileHolds(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(), kKey))
        << "no settings file holds it";

    store.Read("stooq", answers.Take());
    answer = answers.Await();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, KeyStoreOutcome::Done);
    EXPECT_EQ(answer->secret, kKey);

    store.Remove("stooq", answers.Take());
    answer = answers.Await();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, KeyStoreOutcome::Done) << answer->reason;
    store.Remove("stooq", answers.Take());
    answer = answers.Await();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, KeyStoreOutcome::Done) << "removing nothing is what was wanted";
    store.Read("stooq", answers.Take());
    answer = answers.Await();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, KeyStoreOutcome::NotFound);
    EXPECT_EQ(bus.Lookup("stooq", QString::fromLatin1(kTestService)), "");
    testsupport::SpinEvents(50);
    EXPECT_TRUE(answers.got.empty()) << "each call is answered once";
}

TEST(SecretServiceStore, WithoutASecretServiceEveryCallSaysSoAndKeepsNothing) {
    SecretServiceBus bus(SecretServiceBus::Store::None);
    REQUIRE_BUS(bus);
    platform::SecretServiceStore store(QString::fromLatin1(kTestService));
    Answers answers;
    store.Write("stooq", kKey, answers.Take());
    store.Read("stooq", answers.Take());
    store.Remove("stooq", answers.Take());
    ASSERT_TRUE(testsupport::WaitFor([&] { return answers.got.size() == 3; }, 20000));
    for (const KeyStoreAnswer& answer : answers.got) {
        EXPECT_EQ(answer.outcome, KeyStoreOutcome::NoStore) << answer.reason;
        EXPECT_FALSE(answer.reason.empty());
        EXPECT_EQ(answer.reason.find(kKey), std::string::npos);
    }
    EXPECT_FALSE(
        testsupport::AnyFileHolds(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(), kKey))
        << "nothing falls back to a file in the clear";
}

// A store that takes the call and never answers (as one stuck at an unlock prompt): the call is
// answered at the time limit, and the late answer reaches nobody.
TEST(SecretServiceStore, AStoreThatNeverAnswersIsNoStoreAtTheTimeLimit) {
    SecretServiceBus bus(SecretServiceBus::Store::Keyring);
    REQUIRE_BUS(bus);
    platform::SecretServiceStore store(QString::fromLatin1(kTestService), 700);
    Answers answers;
    bus.Freeze(true);
    store.Read("stooq", answers.Take());
    testsupport::SpinEvents(300);
    EXPECT_TRUE(answers.got.empty()) << "the call is not answered before the limit";
    const std::optional<KeyStoreAnswer> answer = answers.Await(5000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->outcome, KeyStoreOutcome::NoStore);
    EXPECT_EQ(answer->reason, "the secret store did not answer within 1 s");
    bus.Freeze(false);
    testsupport::SpinEvents(500);
    EXPECT_TRUE(answers.got.empty()) << "the late answer is dropped";
}

}  // namespace
