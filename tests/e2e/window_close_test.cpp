// Ticklane as a program: closing the window while a load runs ends it at once with status 0 and
// the capture lines on disk; and what its command line answers before any window opens.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

constexpr int kBatch = 20;
constexpr int kWaitMs = 30000;

std::string Portfolio(int symbols) {
    std::string text;
    for (int i = 0; i < symbols; ++i) {
        text += "S" + std::to_string(i) + "\n";
    }
    return text;
}

TEST(WindowClose, ClosingDuringAStalledLoadEndsAtOnceWithStatusZero) {
    // The first batch gets a page (every symbol not found on it), the second batch's request
    // is left hanging: the load sits in its receive when the window closes.
    testsupport::RawServerOptions options;
    options.replies = {{testsupport::PageOfLength(2000)}, {"", 120000}};
    testsupport::RawServer server(options);
    testsupport::TempDir home;
    home.write("input.txt", Portfolio(kBatch + 5));

    QProcess ticklane;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    ticklane.setProcessEnvironment(environment);
    ticklane.setWorkingDirectory(QString::fromStdString(home.path()));
    ticklane.start(TICKLANE_BIN,
                   {"--load", "--quote-host", QStringLiteral("127.0.0.1:%1").arg(server.port())});
    ASSERT_TRUE(ticklane.waitForStarted());
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.connections() >= 2; }, kWaitMs))
        << ticklane.readAllStandardError().toStdString();
    ASSERT_EQ(ticklane.state(), QProcess::Running);

    // Closes the window, as its close button does; the window stops the load, which would
    // otherwise wait for the site far longer than this test does.
    ticklane.terminate();
    ASSERT_TRUE(ticklane.waitForFinished(kWaitMs)) << "the program hangs on its running load";
    server.stop();
    EXPECT_EQ(ticklane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ticklane.exitCode(), 0);

    const std::string capture = home.read("input_data_qt1.txt");
    EXPECT_EQ(std::count(capture.begin(), capture.end(), '\n'), kBatch);
    EXPECT_NE(capture.find(" S0 symbol not found"), std::string::npos);
}

// "ticklane [OPTIONS] [PORTFOLIO]": the window loads the portfolio named on the command line
// (--load), a relative name found in the folder the command was typed in, also when
// --user-folder moves the working folder; its capture file lands beside it.
TEST(CommandLine, TheWindowLoadsThePortfolioNamedOnTheCommandLine) {
    testsupport::RawServerOptions options;
    options.replies = {{testsupport::PageOfLength(2000)}};
    testsupport::RawServer server(options);
    for (const bool userFolder : {false, true}) {
        SCOPED_TRACE(userFolder ? "--user-folder" : "the working folder");
        testsupport::TempDir launch;
        testsupport::TempDir data;
        std::filesystem::create_directory(launch.file("lists"));
        launch.write("lists/mine.txt", "S1\nS2\nS3\n");
        launch.write("input.txt", "X1\n");
        QProcess ticklane;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_DATA_HOME", QString::fromStdString(data.path()));
        ticklane.setProcessEnvironment(environment);
        ticklane.setWorkingDirectory(QString::fromStdString(launch.path()));
        QStringList args{"--load", "--quote-host",
                         QStringLiteral("127.0.0.1:%1").arg(server.port())};
        if (userFolder) {
            args << "--user-folder";
        }
        args << "lists/mine.txt";
        ticklane.start(TICKLANE_BIN, args);
        ASSERT_TRUE(ticklane.waitForStarted());
        const bool loaded = testsupport::WaitFor(
            [&] {
                const std::string capture = launch.read("lists/mine_data_qt1.txt");
                return std::count(capture.begin(), capture.end(), '\n') == 3 ||
                       ticklane.state() != QProcess::Running;
            },
            kWaitMs);
        const std::string err = ticklane.readAllStandardError().toStdString();
        ASSERT_EQ(ticklane.state(), QProcess::Running) << err;
        ASSERT_TRUE(loaded) << err;
        ticklane.terminate();
        ASSERT_TRUE(ticklane.waitForFinished(kWaitMs));
        EXPECT_EQ(ticklane.exitCode(), 0);
        EXPECT_NE(launch.read("lists/mine_data_qt1.txt").find(" S3 symbol not found"),
                  std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(launch.file("input_data_qt1.txt")));
        EXPECT_FALSE(std::filesystem::exists(data.file("Ticklane/lists/mine_data_qt1.txt")));
    }
}

TEST(CommandLine, AnswersBeforeAnyWindowOpens) {
    struct Case {
        QStringList args;
        bool withoutDisplay;
        int exitCode;
        const char* inStdout;
        const char* inStderr;
    };
    const Case cases[] = {
        {{"--version"}, false, 0, "Ticklane 1.5\n", ""},
        {{"--help"}, false, 0, "--print [--realtime] [PORTFOLIO]", ""},
        {{"-h"}, false, 0, "--with-site", ""},
        {{"--quote-host=:8080"}, false, 2, "", "bad --quote-host value"},
        {{"--print", "a.txt", "b.txt"}, false, 2, "", "only one portfolio may be given"},
        {{"--quote-host", ":8080"}, false, 2, "", "--quote-host"},
        {{"--quote-host"}, false, 2, "", "--quote-host"},
        {{"--frobnicate"}, false, 2, "", "unknown option --frobnicate"},
        {{"--realtime"}, false, 2, "", "--print"},
        {{}, true, 1, "", "--print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess ticklane;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        if (c.withoutDisplay) {
            for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
                environment.remove(variable);
            }
        }
        ticklane.setProcessEnvironment(environment);
        ticklane.start(TICKLANE_BIN, c.args);
        ASSERT_TRUE(ticklane.waitForFinished(kWaitMs));
        EXPECT_EQ(ticklane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ticklane.exitCode(), c.exitCode);
        const std::string out = ticklane.readAllStandardOutput().toStdString();
        const std::string err = ticklane.readAllStandardError().toStdString();
        EXPECT_NE(out.find(c.inStdout), std::string::npos) << out;
        EXPECT_NE(err.find(c.inStderr), std::string::npos) << err;
    }
}

}  // namespace
