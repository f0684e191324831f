// `Ticklane --with-site`: with no quote site set, the program starts the quotesite that lies
// beside its own file on a free loopback port, asks it for the session, and stops it at exit,
// for the listing and for the window alike. Both programs are copied into a folder of their own,
// as an installation lays them side by side.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ProgramRun.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ProgramRun;

namespace fs = std::filesystem;

constexpr int kProgramWaitMs = 60000;

class WithSiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = fs::path(install_.path()) / "Ticklane";
        fs::copy_file(TICKLANE_BIN, program_);
        fs::copy_file(TICKLANE_WINDOW_BIN, fs::path(install_.path()) / "ticklane-window");
        fs::copy_file(TICKLANE_QUOTESITE_BIN, fs::path(install_.path()) / "quotesite");
        fs::copy_file(TICKLANE_LISTINGS_FILE, fs::path(install_.path()) / "listings.csv");
        home_.write("input.txt", testsupport::kListedPortfolio);
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("TICKLANE_QUOTE_HOST");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    // PATH, when given, is put first on the search path.
    ProgramRun RunProgram(const QStringList& arguments, const std::string& path = {}) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(home_.path()));
        QProcessEnvironment environment = Environment();
        if (!path.empty()) {
            environment.insert("PATH",
                               QString::fromStdString(path) + ":" + environment.value("PATH"));
        }
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(program_.string()), arguments);
        ProgramRun run;
        if (process.waitForFinished(kProgramWaitMs)) {
            run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        } else {
            process.kill();
            process.waitForFinished();
        }
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        return run;
    }

    // Processes running the copied quotesite.
    int SitesRunning() const {
        const fs::path site = fs::path(install_.path()) / "quotesite";
        int running = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            std::error_code linkError;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
            running += !linkError && exe == site ? 1 : 0;
        }
        return running;
    }

    testsupport::TempDir install_;
    testsupport::TempDir home_;
    fs::path program_;
};

TEST_F(WithSiteTest, TheListingAsksItsOwnSiteAndStopsItAtExit) {
    const ProgramRun run = RunProgram({"--with-site", "--print"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "Ticklane: Simulated market (not real prices)\n")
        << "the private site's default source is named as not real";
    EXPECT_NE(run.out.find("AAPL"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("symbol not found"), std::string::npos) << "every symbol is listed";
    EXPECT_NE(run.out.find("Adv "), std::string::npos);
    EXPECT_EQ(SitesRunning(), 0) << "the site outlived the program";
}

// The listing runs without the window program (it never loads the widget libraries); the window
// says plainly that its program is missing, and never takes one from the search path.
TEST_F(WithSiteTest, OnlyTheWindowNeedsTheWindowProgram) {
    const fs::path window = fs::path(install_.path()) / "ticklane-window";
    fs::remove(window);
    testsupport::TempDir onPath;
    fs::copy_file(TICKLANE_WINDOW_BIN, fs::path(onPath.path()) / "ticklane-window");
    fs::copy_file(TICKLANE_WINDOW_BIN, fs::path(home_.path()) / "ticklane-window");
    const ProgramRun listing = RunProgram({"--with-site", "--print"});
    ASSERT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("AAPL"), std::string::npos) << listing.out;

    const ProgramRun missing = RunProgram({"--load"}, onPath.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Ticklane: cannot start the window program " + window.string() +
                               ": No such file or directory\n");
}

TEST_F(WithSiteTest, TheWindowAsksItsOwnSiteAndStopsItWhenClosed) {
    QProcess ticklane;
    ticklane.setWorkingDirectory(QString::fromStdString(home_.path()));
    ticklane.setProcessEnvironment(Environment());
    ticklane.start(QString::fromStdString(program_.string()), {"--with-site", "--load"});
    ASSERT_TRUE(ticklane.waitForStarted());
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return home_.read("input_data_qt1.txt").find(" NVDA ") != std::string::npos; },
        kProgramWaitMs))
        << ticklane.readAllStandardError().toStdString();
    EXPECT_EQ(SitesRunning(), 1);
    ticklane.terminate();
    ASSERT_TRUE(ticklane.waitForFinished(kProgramWaitMs));
    EXPECT_EQ(ticklane.exitCode(), 0);
    EXPECT_EQ(home_.read("input_data_qt1.txt").find("symbol not found"), std::string::npos);
    EXPECT_EQ(SitesRunning(), 0) << "the site outlived the program";
}

TEST_F(WithSiteTest, ASetQuoteHostWinsAndAMissingSiteIsReported) {
    // With a quote host given, no site is started: the closed port is what the load asks.
    testsupport::ClosedPort closed;
    const ProgramRun given = RunProgram(
        {"--with-site", "--quote-host", QString("127.0.0.1:%1").arg(closed.port()), "--print"});
    EXPECT_EQ(given.exitCode, 1);
    EXPECT_EQ(given.err.rfind("Connection lost...Reload quotes\nTicklane: No quote site answers at "
                              "127.0.0.1:" +
                                  std::to_string(closed.port()) + ".",
                              0),
              0u)
        << given.err;
    EXPECT_EQ(SitesRunning(), 0);

    fs::remove(fs::path(install_.path()) / "quotesite");
    const ProgramRun missing = RunProgram({"--with-site", "--print"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("--with-site: no quotesite beside the program"), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out, "");
}

}  // namespace
