// The keys of the keyed sources in the window, with the real Secret Service (gnome-keyring on a
// private session bus) or none: a key set in "Quote Source..." is kept in the store, survives a
// restart of the window and is in no settings file; without a store the dialog says so and keeps
// the key for this run only; the private site gets the keys in a folder that is gone once it
// listens; a site that needs the keys waits for the store without holding the window; and "Test"
// shows what every source of the chain answered, against stand-ins of the sources.
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/PrivateQuoteSite.h"
#include "platform/SecretServiceStore.h"
#include "platform/Settings.h"
#include "quote/SourceKeyRing.h"
#include "support/SecretServiceBus.h"
#include "support/SourceStandIn.h"
#include "tests/ui/WindowFixture.h"
#include "ui/QuoteSourceDialog.h"

namespace {

namespace fs = std::filesystem;
using testsupport::SecretServiceBus;

constexpr char kStooqKey[] = "Zq7-stooq-key-0042";

#define REQUIRE_BUS(bus)                               \
    if (!(bus).started()) {                            \
        GTEST_SKIP() << (bus).failure().toStdString(); \
    }

QString SiteFolder() {
    return QFileInfo(QStringLiteral(TICKLANE_QUOTESITE_BIN)).absolutePath();
}

// Keys folders of ours in the test's runtime folder.
int KeysFoldersLeft() {
    int left = 0;
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator(qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString(), error)) {
        left += entry.path().filename().string().rfind("ticklane-keys-", 0) == 0 ? 1 : 0;
    }
    return left;
}

class SourceKeysWindow : public testsupport::WindowInHomeFolder {
  protected:
    void SetUp() override {
        WindowInHomeFolder::SetUp();
        platform::SetProgramSettingsPath(home_.file("config/Ticklane.conf"));
        home_.write("input.txt", "KO\nIBM\n");
    }
    void TearDown() override {
        site_.Stop();
        form_.reset();
        ring_.reset();
        WindowInHomeFolder::TearDown();
        platform::SetProgramSettingsPath({});
    }
    // The window with the keys of this store, wired as the program wires it.
    void UseKeys(platform::KeyStore& store) {
        ring_ = std::make_unique<quote::SourceKeyRing>(&store);
        form_->Keys = ring_.get();
        form_->QuoteSiteProgram = QStringLiteral(TICKLANE_QUOTESITE_BIN);
        form_->SwitchQuoteSource = [this](const std::string& choice) {
            return site_.Switch(SiteFolder(), choice, ring_->Keys());
        };
    }
    // A new window and key ring, as at the next start of the program.
    void Restart(platform::KeyStore& store) {
        form_.reset();
        ring_.reset();
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<ui::TFormQuote>(*session_);
        form_->show();
        UseKeys(store);
    }
    // Opens "Quote Source..." and lets answer work in it once the store has answered.
    void InDialog(const std::function<void(ui::TQuoteSourceForm&)>& answer) {
        form_->RunQuoteSourceDialog = [&](ui::TQuoteSourceForm& dialog) {
            ASSERT_TRUE(
                testsupport::WaitFor([&] { return dialog.KeyEdits[0]->isEnabled(); }, 20000))
                << "the keys' boxes wait for the store";
            answer(dialog);
        };
        form_->QuoteSource1->trigger();
    }
    static void AcceptWhenKept(ui::TQuoteSourceForm& dialog) {
        dialog.OkClick();
        EXPECT_TRUE(
            testsupport::WaitFor([&] { return dialog.result() == QDialog::Accepted; }, 20000))
            << dialog.KeysNote->text().toStdString();
    }

    app::PrivateQuoteSite site_;
    std::unique_ptr<quote::SourceKeyRing> ring_;
};

TEST_F(SourceKeysWindow,
       AKeySetInTheDialogIsInTheSecretStoreSurvivesARestartAndIsInNoSettingsFile) {
    SecretServiceBus bus(SecretServiceBus::Store::Keyring);
    REQUIRE_BUS(bus);
    auto store = std::make_unique<platform::SecretServiceStore>();
    UseKeys(*store);
    InDialog([&](ui::TQuoteSourceForm& dialog) {
        EXPECT_TRUE(
            dialog.KeysNote->text().startsWith("Keys are kept in the desktop's secret store"))
            << dialog.KeysNote->text().toStdString();
        EXPECT_TRUE(dialog.KeepForThisRun->isHidden()) << "a store answers";
        EXPECT_EQ(dialog.KeyEdits[0]->echoMode(), QLineEdit::Password);
        dialog.LiveChoice->setChecked(true);
        dialog.KeyEdits[0]->setText(QStringLiteral(" %1\n").arg(kStooqKey));  // as pasted
        AcceptWhenKept(dialog);
    });
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(bus.Lookup("stooq"), kStooqKey) << "another client of the store reads it";
    EXPECT_EQ(bus.Lookup("tiingo"), "");
    EXPECT_EQ(platform::ProgramQuoteSource(), "live");
    EXPECT_FALSE(testsupport::AnyFileHolds(home_.path(), kStooqKey));
    EXPECT_FALSE(
        testsupport::AnyFileHolds(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(), kStooqKey))
        << "the settings folder never holds a key";

    store = std::make_unique<platform::SecretServiceStore>();
    Restart(*store);
    InDialog([&](ui::TQuoteSourceForm& dialog) {
        EXPECT_EQ(dialog.KeyEdits[0]->text().toStdString(), kStooqKey);
        EXPECT_TRUE(dialog.KeyEdits[1]->text().isEmpty());
        dialog.reject();
    });
    EXPECT_EQ(ring_->PlaceOf("stooq"), quote::KeyPlace::SecretStore);

    // The private site of live prices gets it in a folder of its own, gone once the site
    // listens, and never on a command line.
    ASSERT_TRUE(site_.Switch(SiteFolder(), "live", ring_->Keys()));
    const std::vector<std::string> arguments = testsupport::ProcessArguments(site_.processId());
    const auto keysDir = std::find(arguments.begin(), arguments.end(), "--keys-dir");
    ASSERT_NE(keysDir, arguments.end());
    ASSERT_NE(keysDir + 1, arguments.end());
    EXPECT_FALSE(fs::exists(*(keysDir + 1))) << "the site has read its keys: the folder is gone";
    for (const std::string& argument : arguments) {
        EXPECT_EQ(argument.find(kStooqKey), std::string::npos) << argument;
    }
    EXPECT_EQ(KeysFoldersLeft(), 0);
    site_.Stop();
    EXPECT_EQ(KeysFoldersLeft(), 0);

    // Removed in the dialog, it is gone from the store too.
    InDialog([&](ui::TQuoteSourceForm& dialog) {
        dialog.KeyEdits[0]->clear();
        AcceptWhenKept(dialog);
    });
    EXPECT_EQ(bus.Lookup("stooq"), "");
    EXPECT_EQ(ring_->PlaceOf("stooq"), quote::KeyPlace::None);
}

TEST_F(SourceKeysWindow, WithoutASecretStoreTheDialogSaysSoAndKeepsTheKeyForThisRunOnly) {
    SecretServiceBus bus(SecretServiceBus::Store::None);
    REQUIRE_BUS(bus);
    platform::SecretServiceStore store;
    UseKeys(store);
    InDialog([&](ui::TQuoteSourceForm& dialog) {
        EXPECT_TRUE(dialog.KeysNote->text().startsWith("No secret store answers here ("))
            << dialog.KeysNote->text().toStdString();
        EXPECT_FALSE(dialog.KeepForThisRun->isHidden()) << "the run-only key is offered";
        EXPECT_FALSE(dialog.KeepForThisRun->isChecked());
        dialog.KeyEdits[0]->setText(QString::fromLatin1(kStooqKey));
        dialog.OkClick();
        ASSERT_TRUE(testsupport::WaitFor([&] { return !messages_.empty(); }, 20000));
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "a key is not dropped unsaid";
        EXPECT_TRUE(dialog.OkButton->isEnabled());
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].caption, "Alter");
        EXPECT_NE(messages_[0].text.find("Check \"Keep the keys for this run only\""),
                  std::string::npos)
            << messages_[0].text;
        EXPECT_EQ(messages_[0].text.find(kStooqKey), std::string::npos);
        dialog.KeepForThisRun->setChecked(true);
        AcceptWhenKept(dialog);
    });
    EXPECT_EQ(ring_->PlaceOf("stooq"), quote::KeyPlace::ThisRun);
    EXPECT_EQ(ring_->Keys(), (quote::SourceKeys{{"stooq", kStooqKey}}));
    EXPECT_FALSE(testsupport::AnyFileHolds(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(),
                                           kStooqKey));

    // The key of this run is the private site's too.
    ASSERT_TRUE(site_.Switch(SiteFolder(), "live", ring_->Keys()));
    const std::vector<std::string> arguments = testsupport::ProcessArguments(site_.processId());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--keys-dir"), arguments.end());
    EXPECT_EQ(KeysFoldersLeft(), 0);

    InDialog([&](ui::TQuoteSourceForm& dialog) {
        EXPECT_EQ(dialog.KeyEdits[0]->text().toStdString(), kStooqKey);
        EXPECT_TRUE(dialog.KeepForThisRun->isChecked());
        dialog.reject();
    });
}

// A private site that needs the keys starts at the first load, once the store has answered; the
// click returns at once and says what it waits for, also when the store never answers.
TEST_F(SourceKeysWindow, TheFirstLoadWaitsForTheStoreWithoutHoldingTheWindow) {
    SecretServiceBus bus(SecretServiceBus::Store::Keyring);
    REQUIRE_BUS(bus);
    platform::SecretServiceStore store(QStringLiteral("Ticklane"), 1500);
    UseKeys(store);
    int started = 0;
    form_->StartSiteAfterKeys = [&] {
        ++started;
        return site_.Start(SiteFolder(), QStringLiteral("simulated"), ring_->Keys());
    };
    bus.Freeze(true);
    form_->BtnQuoteClick();
    EXPECT_FALSE(form_->DelayedLoad.Running());
    EXPECT_EQ(form_->StatusBar1->currentMessage(),
              "Asking the secret store for the quote sources' keys...");
    form_->BtnQuoteClick();  // a second click while it waits starts nothing more
    testsupport::SpinEvents(500);
    EXPECT_EQ(started, 0) << "the window kept running while the store did not answer";
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return home_.read("input_data_qt1.txt").find("KO ") != std::string::npos; }, 20000));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !form_->DelayedLoad.Running(); }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Simulated market (not real prices)");
    EXPECT_FALSE(ring_->StoreAnswers());
    bus.Freeze(false);
}

// "Test" runs the private site's chain with the keys as typed, against stand-ins that answer as
// the sources do: one row a source in chain order, and a keyed source asked with its key.
TEST_F(SourceKeysWindow, TestShowsWhatEverySourceOfTheChainAnswered) {
    SecretServiceBus bus(SecretServiceBus::Store::Keyring);
    REQUIRE_BUS(bus);
    platform::SecretServiceStore store;
    UseKeys(store);
    testsupport::SourceStandIn cboe("cboe", "quote");
    testsupport::SourceStandIn nasdaq("nasdaq", "access-denied");
    testsupport::SourceStandIn stooq([](int, const std::string& request) {
        return testsupport::RawReply{testsupport::FixtureAnswer(
            "stooq", request.find(std::string("apikey=") + kStooqKey) != std::string::npos
                         ? "quotes"
                         : "api-key-page")};
    });
    // The real quotesite with the stand-ins for its sources' addresses.
    home_.write("quotesite", "#!/bin/sh\nexec '" TICKLANE_QUOTESITE_BIN "' \"$@\" --upstream " +
                                 cboe.upstream("cboe").toStdString() + " --upstream " +
                                 nasdaq.upstream("nasdaq").toStdString() + " --upstream " +
                                 stooq.upstream("stooq").toStdString() + "\n");
    ASSERT_EQ(::chmod(home_.file("quotesite").c_str(), 0755), 0);
    form_->QuoteSiteProgram = QString::fromStdString(home_.file("quotesite"));

    InDialog([&](ui::TQuoteSourceForm& dialog) {
        EXPECT_EQ(dialog.TestSymbol, "KO") << "the first symbol of the Quotes tab's portfolio";
        dialog.TestSymbol = "IBM";  // the symbol the stand-ins answer
        const auto table = [&] {
            std::vector<std::pair<std::string, std::string>> rows;
            for (int row = 0; row < dialog.TestTable->rowCount(); ++row) {
                rows.emplace_back(dialog.TestTable->item(row, 0)->text().toStdString(),
                                  dialog.TestTable->item(row, 1)->text().toStdString());
            }
            return rows;
        };
        const auto runTest = [&] {
            dialog.TestButton->click();
            EXPECT_TRUE(dialog.Testing()) << "the click returns while the test runs";
            EXPECT_FALSE(dialog.TestButton->isEnabled());
            EXPECT_EQ(dialog.TestNote->text(), "Asking every source of the chain for IBM...");
            ASSERT_TRUE(testsupport::WaitFor([&] { return !dialog.Testing(); }, 60000));
            EXPECT_TRUE(dialog.TestButton->isEnabled());
        };

        runTest();
        auto rows = table();
        ASSERT_EQ(rows.size(), 5u) << dialog.TestNote->text().toStdString();
        EXPECT_EQ(rows[0].first, "cboe");
        EXPECT_EQ(rows[0].second.rfind("answered in ", 0), 0u) << rows[0].second;
        EXPECT_EQ(rows[1].first, "nasdaq");
        EXPECT_EQ(rows[1].second.rfind("answered", 0), std::string::npos) << rows[1].second;
        for (const auto& [index, name] : std::vector<std::pair<size_t, const char*>>{
                 {2, "tiingo"}, {3, "stooq"}, {4, "twelvedata"}}) {
            EXPECT_EQ(rows[index],
                      (std::pair<std::string, std::string>{
                          name, "not asked (no key: add it in Options > Quote Source)"}));
        }
        EXPECT_EQ(dialog.TestNote->text(), "IBM: 1 of 5 sources answered.");
        EXPECT_TRUE(stooq.requests().empty());

        // A key typed, not yet kept: the test asks Stooq with it, and shows it nowhere.
        dialog.KeyEdits[0]->setText(QString::fromLatin1(kStooqKey));
        runTest();
        rows = table();
        ASSERT_EQ(rows.size(), 5u) << dialog.TestNote->text().toStdString();
        EXPECT_EQ(rows[3].first, "stooq");
        EXPECT_EQ(rows[3].second.rfind("answered in ", 0), 0u) << rows[3].second;
        ASSERT_EQ(stooq.requests().size(), 1u);
        EXPECT_NE(stooq.requests()[0].find(kStooqKey), std::string::npos);
        for (const auto& [source, result] : rows) {
            EXPECT_EQ(result.find(kStooqKey), std::string::npos) << source;
        }
        EXPECT_EQ(KeysFoldersLeft(), 0) << "the test's keys folder is gone with it";

        // An office gateway has no private site here to test.
        dialog.OfficeChoice->setChecked(true);
        dialog.TestButton->click();
        EXPECT_FALSE(dialog.Testing());
        EXPECT_TRUE(dialog.TestNote->text().contains("quotesite --check-sources"));
        EXPECT_TRUE(dialog.TestTable->isHidden());
        dialog.reject();
    });
    EXPECT_EQ(bus.Lookup("stooq"), "") << "a cancelled dialog keeps no key";
}

// The whole road of a key, in the programs as installed side by side: kept in the secret store,
// read by the window at its start, handed to its private site in a folder that is gone again, and
// sent to the keyed source, which answers only with it; on no command line and in no file of the
// settings on the way.
TEST(KeysEndToEnd, AKeyInTheStoreReachesTheLiveSourceThroughTheWholeProgram) {
    SecretServiceBus bus(SecretServiceBus::Store::Keyring);
    REQUIRE_BUS(bus);
    {
        platform::SecretServiceStore store;
        bool kept = false;
        store.Write("stooq", kStooqKey, [&](const platform::KeyStoreAnswer& answer) {
            kept = answer.outcome == platform::KeyStoreOutcome::Done;
        });
        ASSERT_TRUE(testsupport::WaitFor([&] { return kept; }, 20000));
    }
    testsupport::SourceStandIn cboe([](int, const std::string&) {
        return testsupport::RawReply{
            testsupport::HttpAnswer(429, "Too Many Requests", "slow down", "text/plain")};
    });
    testsupport::SourceStandIn nasdaq("nasdaq", "access-denied");
    testsupport::SourceStandIn stooq([](int, const std::string& request) {
        return testsupport::RawReply{testsupport::FixtureAnswer(
            "stooq", request.find(std::string("apikey=") + kStooqKey) != std::string::npos
                         ? "quotes"
                         : "api-key-page")};
    });
    // Ticklane, its window program and, in place of quotesite, the real one with the stand-ins
    // for its sources' addresses.
    testsupport::TempDir install;
    testsupport::TempDir work;
    fs::copy_file(TICKLANE_BIN, fs::path(install.path()) / "Ticklane");
    fs::copy_file(TICKLANE_WINDOW_BIN, fs::path(install.path()) / "ticklane-window");
    install.write("quotesite", "#!/bin/sh\nexec '" TICKLANE_QUOTESITE_BIN "' \"$@\" --upstream " +
                                   cboe.upstream("cboe").toStdString() + " --upstream " +
                                   nasdaq.upstream("nasdaq").toStdString() + " --upstream " +
                                   stooq.upstream("stooq").toStdString() + "\n");
    ASSERT_EQ(::chmod(install.file("quotesite").c_str(), 0755), 0);
    work.write("input.txt", "IBM\n");

    QProcess ticklane;
    ticklane.setWorkingDirectory(QString::fromStdString(work.path()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("TICKLANE_QUOTE_HOST");
    ticklane.setProcessEnvironment(environment);
    ticklane.start(QString::fromStdString(install.file("Ticklane")),
                   {"--with-site", "--site-source", "live", "--load"});
    ASSERT_TRUE(ticklane.waitForStarted());
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return work.read("input_data_qt1.txt").find("182.34") != std::string::npos; }, 60000))
        << "Stooq's quote, which it gives only with the key: " << work.read("input_data_qt1.txt")
        << ticklane.readAllStandardError().toStdString();
    ASSERT_EQ(stooq.requests().size(), 1u);
    EXPECT_EQ(KeysFoldersLeft(), 0) << "the site has read its keys: the folder is gone";
    for (const std::string& argument : testsupport::ProcessArguments(ticklane.processId())) {
        EXPECT_EQ(argument.find(kStooqKey), std::string::npos) << argument;
    }
    ticklane.terminate();
    ASSERT_TRUE(ticklane.waitForFinished(30000));
    EXPECT_EQ(ticklane.exitCode(), 0);
    EXPECT_EQ(KeysFoldersLeft(), 0);
    EXPECT_FALSE(testsupport::AnyFileHolds(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(),
                                           kStooqKey));
    EXPECT_FALSE(testsupport::AnyFileHolds(work.path(), kStooqKey));
}

}  // namespace
