#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/HeadlessListing.h"
#include "platform/ExitStatus.h"
#include "platform/Settings.h"
#include "quote/QuoteServer.h"
#include "support/ProgramRun.h"
#include "support/QuoteSiteProcess.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

using testsupport::kRunTimeoutMs;
using testsupport::Lines;
using testsupport::ProgramRun;

// Runs the built Ticklane in `folder` with the arguments, without a display.
ProgramRun RunTicklane(const std::string& folder, const QStringList& arguments,
                       const QString& quoteHostSetting = {}, const QString& dataHome = {}) {
    testsupport::RunSetting setting = testsupport::InFolder(folder);
    if (!quoteHostSetting.isEmpty()) {
        setting.environment.insert("TICKLANE_QUOTE_HOST", quoteHostSetting);
    }
    if (!dataHome.isEmpty()) {
        setting.environment.insert("XDG_DATA_HOME", dataHome);
    }
    return testsupport::RunHeadless(QStringLiteral(TICKLANE_BIN), arguments, setting);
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
    // Standard output is the listing alone; the made-up prices are named on standard error.
    EXPECT_EQ(run.err, "Ticklane: Simulated market (not real prices)\n");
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
        if (i != 2) {  // a symbol not found counts nowhere
            (change > 0 ? advancers : change < 0 ? decliners : unchanged) += 1;
        }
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

// Each symbol's capture line holds its own quote only, a delisted one's too.
TEST_F(PrintTest, EveryRealTimeCaptureLineIsOneSymbolsQuote) {
    dir_.write("rt.txt", "LEH\nIBM\nTWTR\nMSFT\n");
    ASSERT_EQ(RunTicklane(dir_.path(), Arguments({"--print", "--realtime", "rt.txt"})).exitCode, 0);
    const auto capture = Lines(dir_.read("rt_data_qt2.txt"));
    ASSERT_EQ(capture.size(), 4u);
    EXPECT_EQ(capture[0], " LEH   no longer quoted ");
    EXPECT_EQ(capture[1].substr(0, 7), " IBM   ");
    EXPECT_EQ(capture[2], " TWTR   no longer quoted ");
    EXPECT_EQ(capture[3].substr(0, 8), " MSFT   ");
    for (const std::string& line : capture) {
        EXPECT_EQ(line.find("IBM", 5), std::string::npos) << line;
        EXPECT_EQ(line.find("MSFT", 5), std::string::npos) << line;
    }
}

// The real-time listing shows the first 60 symbols and says on standard error how many it left.
TEST_F(PrintTest, RealTimeListingSaysHowManySymbolsItLeftOut) {
    std::string symbols;
    for (int i = 0; i < 61; ++i) {
        symbols += "IBM\n";
    }
    dir_.write("long.txt", symbols);
    const ProgramRun run =
        RunTicklane(dir_.path(), Arguments({"--print", "--realtime", "long.txt"}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Lines(run.out).size(), 60u);
    EXPECT_EQ(run.err,
              "Ticklane: Simulated market (not real prices)\n"
              "Ticklane: 1 symbol left out: the RealTime tab shows the first 60\n");
}

// A list cut short is said on standard error: the empty line that ends it and the lines after it,
// and the symbols past the Quotes tab's 2,000; the rows are those of the list loaded.
TEST_F(PrintTest, AListCutShortIsSaidOnStandardError) {
    dir_.write("gap.txt", "AAPL\n\nMSFT\nKO\n");
    const ProgramRun gap = RunTicklane(dir_.path(), Arguments({"--print", "gap.txt"}));
    EXPECT_EQ(gap.exitCode, 0);
    EXPECT_EQ(Lines(gap.out).size(), 2u) << "AAPL and the counts";
    EXPECT_EQ(gap.err,
              "Ticklane: Simulated market (not real prices)\n"
              "Ticklane: line 2 is empty and ends the list: 2 lines after it are not read\n");

    std::string symbols;
    for (int i = 0; i < 2005; ++i) {
        symbols += i % 2 == 0 ? "IBM\n" : "KO\n";
    }
    dir_.write("long.txt", symbols);
    const ProgramRun limit = RunTicklane(dir_.path(), Arguments({"--print", "long.txt"}));
    EXPECT_EQ(limit.exitCode, 0);
    EXPECT_EQ(Lines(limit.out).size(), 2001u);
    EXPECT_EQ(limit.err,
              "Ticklane: Simulated market (not real prices)\n"
              "Ticklane: 2,000 of 2,005 symbols loaded: the Quotes tab holds 2,000\n");
}

// A load that reached no page (no site at all) leaves the capture file of the last load that
// did as it was, and nothing beside it.
TEST_F(PrintTest, ALoadThatReachedNoPageKeepsThePreviousCaptureFile) {
    testsupport::ClosedPort closed;
    testsupport::RawServer dead(testsupport::RawReply{""});
    dir_.write("input.txt", "IBM\nMSFT\n");
    for (const bool realTime : {false, true}) {
        const std::string capture = realTime ? "input_data_qt2.txt" : "input_data_qt1.txt";
        QStringList tab = realTime ? QStringList{"--realtime"} : QStringList{};
        ASSERT_EQ(RunTicklane(dir_.path(), Arguments(QStringList{"--print"} + tab)).exitCode, 0);
        const std::string good = dir_.read(capture);
        ASSERT_EQ(Lines(good).size(), 2u);
        for (const quint16 port : {closed.port(), dead.port()}) {
            SCOPED_TRACE(capture + " port " + std::to_string(port));
            const ProgramRun failed = RunTicklane(
                dir_.path(),
                QStringList{"--quote-host", QString("127.0.0.1:%1").arg(port), "--print"} + tab);
            EXPECT_EQ(failed.exitCode, 1);
            EXPECT_EQ(dir_.read(capture), good);
            EXPECT_FALSE(std::filesystem::exists(dir_.file(capture + ".part")));
        }
    }
}

constexpr char kHowToGetQuotes[] =
    " To get quotes: start Ticklane with --with-site, choose Options > Quote Source..., or set "
    "TICKLANE_QUOTE_HOST to a quote site that runs.\n";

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
        // The system's reason, where the window's box says "File in use by another application."
        {Arguments({"--print", "missing.txt"}),
         "cannot open missing.txt: No such file or directory\n"},
        {Arguments({"--print", "--realtime", "missing.txt"}),
         "cannot open missing.txt: No such file or directory\n"},
        {Arguments({"--print", "."}), "cannot open .: Is a directory\n"},
        // Nothing listening: the host tried is named, with the ways to get quotes.
        {{"--quote-host", QString("127.0.0.1:%1").arg(closed.port()), "--print"},
         "Connection lost...Reload quotes\nTicklane: No quote site answers at 127.0.0.1:" +
             std::to_string(closed.port()) + "." + kHowToGetQuotes},
        {{"--quote-host", QString("127.0.0.1:%1").arg(closed.port()), "--print", "--realtime"},
         "Connection lost...Reload quotes\nTicklane: No quote site answers at 127.0.0.1:" +
             std::to_string(closed.port()) + "." + kHowToGetQuotes},
        {{"--quote-host", QString("127.0.0.1:%1").arg(dead.port()), "--print"},
         "Connection lost...Reload quotes\nTicklane: The quote site at 127.0.0.1:" +
             std::to_string(dead.port()) + " sent nothing.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = RunTicklane(dir_.path(), c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
}

// One row per way the command line ends, each with the status its manual page gives it; the
// alerts file that cannot be read says why.
TEST_F(PrintTest, EachWayOfEndingGivesItsStatus) {
    using platform::ExitStatus;
    testsupport::ClosedPort closed;
    dir_.write("input.txt", "IBM\n");
    dir_.write("fires.txt", "IBM above 1\n");
    dir_.write("quiet.txt", "IBM below 1\n");
    dir_.write("taken", "a file where the user folder would go");
    const QString nowhere = QString("127.0.0.1:%1").arg(closed.port());
    struct Case {
        QStringList arguments;
        ExitStatus status;
        std::string inErr;
        QString dataHome = {};
    };
    const Case cases[] = {
        {{"--version"}, ExitStatus::Success, ""},
        {Arguments({"--print"}), ExitStatus::Success, ""},
        {Arguments({"--print", "--alerts", "quiet.txt"}), ExitStatus::Success, ""},
        {Arguments({"--print", "--alerts", "fires.txt"}), ExitStatus::AlertFired, ""},
        {Arguments({"--print", "missing.txt"}), ExitStatus::Failure, "cannot open missing.txt"},
        {{"--quote-host", nowhere, "--print"}, ExitStatus::Failure, "Connection lost"},
        {Arguments({"--print", "--user-folder"}), ExitStatus::Failure,
         "Ticklane: cannot use the working folder " + dir_.file("taken/Ticklane"),
         QString::fromStdString(dir_.file("taken"))},
        {{"--frobnicate"}, ExitStatus::Misuse, "unknown option --frobnicate"},
        {{"-print=yes"}, ExitStatus::Misuse, "--print takes no value"},
        {{"--print", "--format"}, ExitStatus::Misuse, "--format needs a value: text, csv or json"},
        {{"--print", "--site-source"}, ExitStatus::Misuse, "--site-source needs a value"},
        {{"--print", "--alerts"}, ExitStatus::Misuse, "--alerts needs a file"},
        {{"--print", "--format", "xml"}, ExitStatus::Misuse, "bad --format value \"xml\""},
        {{"--format", "csv"}, ExitStatus::Misuse, "--format and --alerts go with --print"},
        {Arguments({"--print", "--alerts", "none.txt"}), ExitStatus::Misuse,
         "Ticklane: cannot read the alerts file none.txt: No such file or directory\n"},
        {Arguments({"--print", "--holdings"}), ExitStatus::Misuse,
         "cannot read the holdings file input_holdings.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = RunTicklane(dir_.path(), c.arguments, {}, c.dataHome);
        EXPECT_EQ(run.exitCode, platform::ToInt(c.status)) << to_string(c.status) << "\n"
                                                           << run.err;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
}

// The manual page documents every status the programs give, under the number they give it.
TEST(ExitStatusList, TheManualPageNamesEachStatus) {
    std::ifstream in(TICKLANE_SOURCE_DIR "/packaging/man/ticklane.1.scd");
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t section = page.find("# EXIT STATUS");
    ASSERT_NE(section, std::string::npos);
    using platform::ExitStatus;
    for (const ExitStatus status :
         {ExitStatus::Success, ExitStatus::Failure, ExitStatus::Misuse, ExitStatus::AlertFired}) {
        SCOPED_TRACE(std::string(to_string(status)));
        EXPECT_NE(page.find("\n*" + std::to_string(platform::ToInt(status)) + "*\n", section),
                  std::string::npos);
    }
}

// The packaged command: the launcher from the source tree in a folder laid out as installed,
// its program a link to the built one.
class LauncherTest : public PrintTest {
  protected:
    void SetUp() override {
        PrintTest::SetUp();
        std::filesystem::create_directories(install_.file("bin"));
        std::filesystem::create_directories(install_.file("lib/ticklane"));
        std::filesystem::copy_file(TICKLANE_SOURCE_DIR "/packaging/ticklane.sh",
                                   install_.file("bin/ticklane"));
        std::filesystem::permissions(install_.file("bin/ticklane"),
                                     std::filesystem::perms::owner_all);
        std::filesystem::create_symlink(TICKLANE_BIN, install_.file("lib/ticklane/Ticklane"));
    }

    // Runs `ticklane ARGUMENTS` in dir_, the user folder under data_, without a display.
    std::pair<int, std::string> Run(const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(dir_.path()));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            environment.remove(display);
        }
        environment.insert("XDG_DATA_HOME", QString::fromStdString(data_.path()));
        process.setProcessEnvironment(environment);
        process.start(QString::fromStdString(install_.file("bin/ticklane")), arguments);
        EXPECT_TRUE(process.waitForFinished(kRunTimeoutMs));
        return {process.exitCode(), process.readAllStandardError().toStdString()};
    }

    testsupport::TempDir install_;
    testsupport::TempDir data_;
};

// Without a display the hint names the command as it was typed.
TEST_F(LauncherTest, TheNoDisplayHintNamesTheInstalledCommand) {
    const auto [status, err] = Run({});
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("use \"ticklane --print [PORTFOLIO]\""), std::string::npos) << err;
}

// A portfolio and an alerts file named by a relative path are those of the folder the command
// was typed in; the default portfolio is the user folder's.
TEST_F(LauncherTest, RelativeFilesAreTakenFromTheFolderTheCommandWasTypedIn) {
    dir_.write("mine.txt", "IBM\n");
    dir_.write("rules.txt", "IBM above 1\n");
    const QStringList host{"--quote-host", site_.hostPort()};
    const auto [status, err] =
        Run(host + QStringList{"--print", "--alerts", "rules.txt", "mine.txt"});
    EXPECT_EQ(status, 3) << err;
    EXPECT_EQ(Lines(dir_.read("mine_data_qt1.txt")).size(), 1u);

    const auto [missing, reason] = Run(host + QStringList{"--print", "nosuchfile.txt"});
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(reason,
              "cannot open " + dir_.file("nosuchfile.txt") + ": No such file or directory\n");

    // The user folder's own portfolio (no sample beside this program): named as it is there.
    const auto [none, where] = Run(host + QStringList{"--print"});
    EXPECT_EQ(none, 1);
    EXPECT_EQ(where, "cannot open input.txt: No such file or directory\n");
    EXPECT_TRUE(std::filesystem::is_directory(data_.file("Ticklane")));
}

TEST_F(PrintTest, AnUnusableQuoteHostSettingIsReportedAndTheDefaultAsked) {
    for (const char* setting : {"host:notaport", "host:70000", ":8080"}) {
        SCOPED_TRACE(setting);
        const ProgramRun run = RunTicklane(dir_.path(), {"--print", "missing.txt"}, setting);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::string("Ticklane: ignoring TICKLANE_QUOTE_HOST=\"") + setting +
                               "\": expected HOST or HOST:PORT; asking localhost:8080\n"
                               "cannot open missing.txt: No such file or directory\n");
    }
    // A usable setting, or --quote-host over a bad one, is taken without a word.
    EXPECT_EQ(RunTicklane(dir_.path(), {"--print", "missing.txt"}, site_.hostPort()).err,
              "cannot open missing.txt: No such file or directory\n");
    EXPECT_EQ(RunTicklane(dir_.path(), Arguments({"--print", "missing.txt"}), "host:x").err,
              "cannot open missing.txt: No such file or directory\n");
}

// The listing written to a terminal (a pseudo-terminal here), as the user's shell shows it.
std::string ListingOnATerminal(const std::string& portfolio, quint16 port) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return {};
    }
    std::FILE* terminal = ::fdopen(slave, "w");
    std::FILE* errors = std::tmpfile();
    const quote::QuoteServer previous = quote::CurrentQuoteServer();
    quote::SetQuoteServerOverride({"127.0.0.1", port});
    EXPECT_EQ(RunHeadlessListing(portfolio, false, terminal, errors),
              platform::ExitStatus::Success);
    quote::SetQuoteServerOverride(previous);
    std::fclose(terminal);
    std::fclose(errors);
    std::string shown;
    char chunk[4096];
    for (ssize_t n; (n = ::read(master, chunk, sizeof chunk)) > 0;) {
        shown.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(master);
    return shown;
}

TEST_F(PrintTest, RowsAreColouredByChangeOnATerminalOnly) {
    dir_.write("input.txt", "MSFT\nIBM\n");  // with the fixed clock: a fall, then a rise
    const std::string shown = ListingOnATerminal(dir_.file("input.txt"), site_.port());
    const auto msft = shown.find("\033[31mMSFT ");
    const auto ibm = shown.find("\033[32mIBM ");
    EXPECT_NE(msft, std::string::npos) << shown;
    EXPECT_NE(ibm, std::string::npos) << shown;
    EXPECT_LT(msft, ibm);
    EXPECT_NE(shown.find("\033[0m"), std::string::npos);
    EXPECT_NE(shown.find("\nAdv 1  Decl 1  UnChg 0"), std::string::npos) << "counts uncoloured";
}

TEST_F(PrintTest, TheColourBlindPaletteColoursTheTerminalListingBlueAndOrange) {
    dir_.write("input.txt", "MSFT\nIBM\n");
    platform::SetProgramSettingsPath(dir_.file("Ticklane.conf"));
    ASSERT_TRUE(platform::SaveProgramSettings({true}));
    const std::string shown = ListingOnATerminal(dir_.file("input.txt"), site_.port());
    platform::SetProgramSettingsPath(dir_.file("none.conf"));
    EXPECT_NE(shown.find("\033[38;2;220;50;32mMSFT "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\033[38;2;0;90;181mIBM "), std::string::npos) << shown;
}

// With the fixed clock IBM is at 224.34 and MSFT at 356.65 on the delayed page.
TEST_F(PrintTest, AlertsAreCheckedAfterTheLoadAndSetTheExitStatus) {
    dir_.write("input.txt", "IBM\nMSFT\nZZZZ\n");
    dir_.write("rules.txt",
               "# above and below the line\nIBM above 200\nIBM below 200\nZZZZ above 0\n"
               "MSFT move 2.5\nMSFT nearly 1\n");
    const ProgramRun fired =
        RunTicklane(dir_.path(), Arguments({"--print", "--alerts", "rules.txt"}));
    EXPECT_EQ(fired.exitCode, 3) << fired.err;
    const std::vector<std::string> lines = Lines(fired.out);
    ASSERT_EQ(lines.size(), 6u) << fired.out;
    EXPECT_EQ(lines[3].rfind("Adv ", 0), 0u) << "the alerts come after the rows and counts";
    EXPECT_EQ(lines[4], "ALERT IBM above 200: price 224.34 (+0.78%)");
    EXPECT_EQ(lines[5], "ALERT MSFT move 2.5%: price 356.65 (-2.63%)");
    EXPECT_NE(fired.err.find("rules.txt:6: unknown word \"nearly\""), std::string::npos)
        << fired.err;

    dir_.write("quiet.txt", "IBM below 1\n");
    const ProgramRun quiet =
        RunTicklane(dir_.path(), Arguments({"--print", "--alerts", "quiet.txt"}));
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(Lines(quiet.out).size(), 4u);

    const ProgramRun missing =
        RunTicklane(dir_.path(), Arguments({"--print", "--alerts", "none.txt"}));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("none.txt"), std::string::npos);

    // A load that failed checks nothing: status 1, as without alerts.
    site_.stop();
    const ProgramRun failed =
        RunTicklane(dir_.path(), Arguments({"--print", "--alerts", "rules.txt"}));
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out.find("ALERT"), std::string::npos);
}

TEST_F(PrintTest, MachineReadableFormatsCarryTheRowsTheTextShows) {
    dir_.write("input.txt", "IBM\nMSFT\nZZZZ\n");
    const ProgramRun text = RunTicklane(dir_.path(), Arguments({"--print"}));
    const ProgramRun named = RunTicklane(dir_.path(), Arguments({"--print", "--format", "text"}));
    EXPECT_EQ(named.out, text.out) << "the text form is the listing as it was";

    const ProgramRun csv = RunTicklane(dir_.path(), Arguments({"--print", "--format", "csv"}));
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.out.rfind("Symbol,Time,Zone,Price,Change,%Change,Volume,Status\r\nIBM,", 0), 0u);
    EXPECT_NE(csv.out.find("\r\nZZZZ,,,,,,,not found\r\n"), std::string::npos) << csv.out;
    EXPECT_EQ(Lines(csv.out).size(), 4u);

    dir_.write("rules.txt", "IBM above 1\n");
    const ProgramRun json = RunTicklane(
        dir_.path(), Arguments({"--print", "--format", "json", "--alerts", "rules.txt"}));
    EXPECT_EQ(json.exitCode, 3);
    QJsonParseError error{};
    const QJsonObject load =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out;
    EXPECT_EQ(load["sourceHost"].toString(), site_.hostPort());
    EXPECT_EQ(load["source"].toObject(), (QJsonObject{{"kind", "simulated"},
                                                      {"name", "Simulated market"},
                                                      {"trouble", QJsonValue::Null}}));
    const QJsonArray rows = load["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()["symbol"].toString(), "IBM");
    EXPECT_EQ(rows[0].toObject()["price"].toDouble(), 224.34);
    EXPECT_EQ(rows[1].toObject()["percentChange"].toDouble(), -2.63);
    EXPECT_EQ(rows[2].toObject(), (QJsonObject{{"symbol", "ZZZZ"}, {"found", false}}));
    EXPECT_EQ(load["counts"].toObject()["decliners"].toInt(), 1);
    EXPECT_EQ(load["alerts"].toArray().size(), 1);

    const ProgramRun rt =
        RunTicklane(dir_.path(), Arguments({"--print", "--realtime", "--format", "json"}));
    EXPECT_EQ(rt.exitCode, 0);
    const QJsonObject rtLoad = QJsonDocument::fromJson(QByteArray::fromStdString(rt.out)).object();
    EXPECT_EQ(rtLoad["tab"].toString(), "realtime");
    EXPECT_EQ(rtLoad["rows"].toArray().size(), 3);

    const ProgramRun misuse = RunTicklane(dir_.path(), Arguments({"--format", "csv"}));
    EXPECT_EQ(misuse.exitCode, 2);
}

}  // namespace
