#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/HeadlessListing.h"
#include "quote/QuoteServer.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

constexpr int kRunTimeoutMs = 60000;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built Ticklane in `folder` with the arguments, without a display.
ProgramRun RunTicklane(const std::string& folder, const QStringList& arguments,
                       const QString& quoteHostSetting = {}) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("TICKLANE_QUOTE_HOST");
    if (!quoteHostSetting.isEmpty()) {
        environment.insert("TICKLANE_QUOTE_HOST", quoteHostSetting);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TICKLANE_BIN), arguments);
    ProgramRun run;
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class PrintTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(site_.started()) << site_.failure().toStdString(); }

    QStringList Arguments(QStringList rest) {
        return QStringList{"--quote-host", site_.hostPort()} + rest;
    }

    testsupport::QuoteSiteProcess site_;
    testsupport::TempDir dir_;
};

TEST_F(PrintTest, DelayedListingPrintsRowsInPortfolioOrderThenTheCounts) {
    dir_.write("input.txt", "MSFT\nibm\nNOSUCH\n^DJI\nT\n");
    const ProgramRun run = RunTicklane(dir_.path(), Arguments({"--print"}));

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find('\033'), std::string::npos) << "colours only on a terminal";
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;

    const char* symbols[] = {"MSFT", "IBM", "NOSUCH", "^DJI", "T"};
    int advancers = 0;
    int decliners = 0;
    int unchanged = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string& row = lines[i];
        SCOPED_TRACE(row);
        EXPECT_EQ(row.substr(0, 8), (std::string(symbols[i]) + "        ").substr(0, 8));
        EXPECT_NE(row.back(), ' ');
        ASSERT_GE(row.size(), 56u);
        const double change = std::atof(row.substr(45, 6).c_str());
        EXPECT_EQ(row[35], change < 0 ? '-' : '+');
        (change > 0 ? advancers : change < 0 ? decliners : unchanged) += 1;
        if (i != 2) {
            // The site's clock stands at 2:30pm; delayed quotes are 15 minutes behind.
            EXPECT_EQ(row.substr(8, 10), "2:15pm ET ");
            EXPECT_GT(std::atof(row.substr(21, 14).c_str()), 0.0);
        }
    }
    EXPECT_EQ(lines[2], "NOSUCH  symbol not   found         +0.00     +0.00%    0");
    EXPECT_EQ(lines[5], "Adv " + std::to_string(advancers) + "  Decl " + std::to_string(decliners) +
                            "  UnChg " + std::to_string(unchanged));

    // The capture file holds the same quotes, one line each.
    const auto capture = Lines(dir_.read("input_data_qt1.txt"));
    ASSERT_EQ(capture.size(), 5u);
    EXPECT_EQ(capture[2], " NOSUCH symbol not found 0.00 +0.00% 0 ");
    EXPECT_EQ(capture[0].substr(0, 6), " MSFT ");

    // A fixed clock gives the same listing again.
    EXPECT_EQ(RunTicklane(dir_.path(), Arguments({"--print", "input.txt"})).out, run.out);
}

TEST_F(PrintTest, RealTimeListingShowsNotAvailableRowsAsSymbolAndNA) {
    dir_.write("rt.txt", "IBM\nNOSUCH\nTWTR\n");
    const ProgramRun run = RunTicklane(dir_.path(), Arguments({"--print", "--realtime", "rt.txt"}));

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0].substr(0, 10), "IBM       ");
    EXPECT_EQ(lines[0].substr(10, 10), "2:30pm ET ");
    EXPECT_GT(lines[0].size(), 82u) << "bid and ask shown";
    EXPECT_EQ(lines[1], "NOSUCH        N/A");
    EXPECT_EQ(lines[2], "TWTR          N/A");
    EXPECT_EQ(Lines(dir_.read("rt_data_qt2.txt")).size(), 3u);
}

TEST_F(PrintTest, FailedLoadsExitWithStatusOneAndTheMessage) {
    testsupport::ClosedPort closed;
    // Takes every connection and closes it without a byte: a dead site, not unknown symbols.
    testsupport::RawServer dead(testsupport::RawReply{""});
    dir_.write("input.txt", "IBM\n");
    struct Case {
        QStringList arguments;
        std::string message;
    };
    const Case cases[] = {
        {Arguments({"--print", "missing.txt"}), "File in use by another application.\n"},
        {Arguments({"--print", "--realtime", "missing.txt"}),
         "File in use by another application.\n"},
        {{"--quote-host", QString("127.0.0.1:%1").arg(closed.port()), "--print"},
         "Connection lost...Reload quotes\n"},
        {{"--quote-host", QString("127.0.0.1:%1").arg(closed.port()), "--print", "--realtime"},
         "Connection lost...Reload quotes\n"},
        {{"--quote-host", QString("127.0.0.1:%1").arg(dead.port()), "--print"},
         "Connection lost...Reload quotes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = RunTicklane(dir_.path(), c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(PrintTest, AnUnusableQuoteHostSettingIsReportedAndTheDefaultAsked) {
    for (const char* setting : {"host:notaport", "host:70000", ":8080"}) {
        SCOPED_TRACE(setting);
        const ProgramRun run = RunTicklane(dir_.path(), {"--print", "missing.txt"}, setting);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::string("Ticklane: ignoring TICKLANE_QUOTE_HOST=\"") + setting +
                               "\": expected HOST or HOST:PORT; asking localhost:8080\n"
                               "File in use by another application.\n");
    }
    // A usable setting, or --quote-host over a bad one, is taken without a word.
    EXPECT_EQ(RunTicklane(dir_.path(), {"--print", "missing.txt"}, site_.hostPort()).err,
              "File in use by another application.\n");
    EXPECT_EQ(RunTicklane(dir_.path(), Arguments({"--print", "missing.txt"}), "host:x").err,
              "File in use by another application.\n");
}

TEST_F(PrintTest, RowsAreColouredByChangeOnATerminalOnly) {
    dir_.write("input.txt", "MSFT\nIBM\n");  // with the fixed clock: a fall, then a rise
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* terminal = ::fdopen(slave, "w");
    std::FILE* errors = std::tmpfile();
    const quote::QuoteServer previous = quote::CurrentQuoteServer();
    quote::SetQuoteServerOverride({"127.0.0.1", site_.port()});
    EXPECT_EQ(RunHeadlessListing(dir_.file("input.txt"), false, terminal, errors), 0);
    quote::SetQuoteServerOverride(previous);
    std::fclose(terminal);
    std::fclose(errors);
    std::string shown;
    char chunk[4096];
    for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;) {
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(master);

    const auto msft = shown.find("\033[31mMSFT ");
    const auto ibm = shown.find("\033[32mIBM ");
    EXPECT_NE(msft, std::string::npos) << shown;
    EXPECT_NE(ibm, std::string::npos) << shown;
    EXPECT_LT(msft, ibm);
    EXPECT_NE(shown.find("\033[0m"), std::string::npos);
    EXPECT_NE(shown.find("\nAdv 1  Decl 1  UnChg 0"), std::string::npos) << "counts uncoloured";
}

}  // namespace
