// "Quote Source...": each choice restarts the window's private quote site with that source at
// the next load (the old process gone), an office gateway is checked before the dialog closes,
// the choice is kept in the settings file, and a set quote host wins over it.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "app/PrivateQuoteSite.h"
#include "platform/Settings.h"
#include "quote/SourceChoice.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "tests/ui/WindowFixture.h"
#include "ui/QuoteSourceDialog.h"

namespace {

bool ProcessGone(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0;
}

class QuoteSourceChoice : public testsupport::WindowInHomeFolder {
  protected:
    void SetUp() override {
        WindowInHomeFolder::SetUp();
        platform::SetProgramSettingsPath(home_.file("config/Ticklane.conf"));
        form_->SwitchQuoteSource = [this](const std::string& choice) {
            return site_.Switch(QFileInfo(QStringLiteral(TICKLANE_QUOTESITE_BIN)).absolutePath(),
                                choice);
        };
        home_.write("input.txt", "IBM\n");
    }
    void TearDown() override {
        site_.Stop();
        WindowInHomeFolder::TearDown();
        platform::SetProgramSettingsPath({});
    }
    void Load() {
        form_->BtnQuoteClick();
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
        testsupport::SpinEvents(5);
    }

    app::PrivateQuoteSite site_;
};

TEST_F(QuoteSourceChoice, EachChoiceRestartsThePrivateSiteAtTheNextLoadAndIsRemembered) {
    form_->ChooseQuoteSource("simulated");
    Load();
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Simulated market (not real prices)");
    const qint64 simulated = site_.processId();
    ASSERT_GT(simulated, 0);

    home_.write("prices.csv", "symbol,price,previous close\nIBM,182.34,181.10\n");
    form_->ChooseQuoteSource("file:" + home_.file("prices.csv"));
    EXPECT_EQ(site_.processId(), simulated) << "nothing changes before the next load";
    Load();
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Prices from prices.csv");
    const qint64 file = site_.processId();
    EXPECT_NE(file, simulated);
    EXPECT_TRUE(ProcessGone(simulated)) << "the old site is gone";
    EXPECT_NE(std::string(session_->QuoteTbl.Rows[0].Text).find("182.34"), std::string::npos);

    testsupport::QuoteSiteProcess office;
    ASSERT_TRUE(office.started()) << office.failure().toStdString();
    form_->ChooseQuoteSource("office:" + office.hostPort().toStdString());
    Load();
    EXPECT_TRUE(ProcessGone(file)) << "an office gateway needs no private site";
    EXPECT_EQ(form_->Server.port, office.port());
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Simulated market (not real prices)");
    EXPECT_EQ(platform::ProgramQuoteSource(), "office:" + office.hostPort().toStdString());

    // Live prices are the private site as a gateway to the site's whole chain of live sources.
    // It is started, but never asked: no test reaches the internet.
    ASSERT_TRUE(
        site_.Switch(QFileInfo(QStringLiteral(TICKLANE_QUOTESITE_BIN)).absolutePath(), "live"));
    const std::vector<std::string> arguments = testsupport::ProcessArguments(site_.processId());
    const auto source = std::find(arguments.begin(), arguments.end(), "--source");
    ASSERT_NE(source, arguments.end());
    ASSERT_NE(source + 1, arguments.end());
    EXPECT_EQ(*(source + 1), "live");
}

TEST_F(QuoteSourceChoice, TheDialogChecksTheOfficeGatewayAndPicksTheFileWithAFileDialog) {
    testsupport::ClosedPort closed;
    testsupport::QuoteSiteProcess office;
    ASSERT_TRUE(office.started()) << office.failure().toStdString();
    form_->RunQuoteSourceDialog = [&](ui::TQuoteSourceForm& dialog) {
        EXPECT_TRUE(dialog.HostNote->isHidden()) << "no quote host is set";
        dialog.OfficeChoice->setChecked(true);
        dialog.OfficeHost->setText(QStringLiteral("127.0.0.1:%1").arg(closed.port()));
        dialog.OkClick();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "a gateway that does not answer";
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].caption, "Alter");
        EXPECT_EQ(messages_[0].text.rfind("No quote site answers at 127.0.0.1:", 0), 0u);
        dialog.OfficeHost->setText(office.hostPort());
        dialog.OkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    };
    form_->QuoteSource1->trigger();
    EXPECT_EQ(platform::ProgramQuoteSource(), "office:" + office.hostPort().toStdString());

    home_.write("prices.csv", "symbol,price,previous close\nIBM,1,1\n");
    form_->RunQuoteSourceDialog = [&](ui::TQuoteSourceForm& dialog) {
        EXPECT_TRUE(dialog.OfficeChoice->isChecked()) << "opens on the choice in force";
        dialog.ChooseFile = [&] { return QString::fromStdString(home_.file("prices.csv")); };
        dialog.BrowseFile->click();
        EXPECT_TRUE(dialog.FileChoice->isChecked());
        dialog.OkClick();
    };
    form_->QuoteSource1->trigger();
    EXPECT_EQ(platform::ProgramQuoteSource(), "file:" + home_.file("prices.csv"));
    Load();
    EXPECT_EQ(form_->windowTitle(), "Ticklane - Prices from prices.csv");
}

TEST_F(QuoteSourceChoice, ASetQuoteHostWinsAndTheDialogSaysSo) {
    testsupport::QuoteSiteProcess fixed;
    ASSERT_TRUE(fixed.started()) << fixed.failure().toStdString();
    form_->Server = *quote::ParseQuoteServer(fixed.hostPort().toStdString());
    form_->FixedQuoteHost = fixed.hostPort();
    form_->RunQuoteSourceDialog = [&](ui::TQuoteSourceForm& dialog) {
        EXPECT_FALSE(dialog.HostNote->isHidden());
        EXPECT_TRUE(dialog.HostNote->text().contains(fixed.hostPort()));
        dialog.SimulatedChoice->setChecked(true);
        dialog.OkClick();
    };
    form_->QuoteSource1->trigger();
    EXPECT_EQ(platform::ProgramQuoteSource(), "simulated") << "remembered for later";
    Load();
    EXPECT_EQ(site_.processId(), 0) << "no private site while a quote host is set";
    EXPECT_EQ(form_->Server.port, fixed.port());
}

}  // namespace

namespace {

// A source description in the user's folder that the private site cannot read stops its start;
// the reason Ticklane gives names the file, the line and what is wrong, as the site said it.
TEST(PrivateSiteStart, ASiteThatDoesNotStartSaysWhy) {
    const QString sources = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Ticklane/sources";
    ASSERT_TRUE(QDir().mkpath(sources));
    const QString broken = sources + "/broken.source";
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("name broken\ntitle Broken\nupstream http://127.0.0.1:9\n\n[quotes]\nformat yaml\n");
    file.close();
    app::PrivateQuoteSite site;
    const auto started =
        site.Start(QFileInfo(QStringLiteral(TICKLANE_QUOTESITE_BIN)).absolutePath(), "live");
    QFile::remove(broken);
    ASSERT_FALSE(started.ok());
    EXPECT_NE(
        started.error().find(broken.toStdString() + ":6: format is json or csv, not \"yaml\""),
        std::string::npos)
        << started.error();
}

}  // namespace
