// The Debian package of this build tree (packed by the BuildPackage fixture): what it holds,
// what the distribution's checkers say of it, and the packaged program at work in a throw-away
// root, installed and removed by dpkg.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A program that fails to run is reported here as data instead of an assertion, so each caller
// checks status and prints err as the reason.
struct Outcome {
    int status = -1;  // -1: did not start or did not end normally
    std::string out;
    std::string err;
};

// Blocks until the program ends. QProcess gathers both output streams in memory meanwhile, so a
// talkative child does not stall on a full pipe, and they are read only once it has ended. Use it
// for programs that end by themselves; a server needs its own QProcess, as in the site tests
// below.
Outcome RunProgram(const QString& program, const QStringList& args, int timeoutMs = 120000,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                   const QString& folder = QString()) {
    QProcess process;
    process.setProcessEnvironment(env);
    // With no folder given the child inherits the test's own working directory.
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, args);
    Outcome run;
    // waitForFinished returns false on a timeout and also when the program could not be started,
    // so both cases carry the same message and keep status -1. The second wait lets the killed
    // child end before the QProcess is destroyed; whatever it had printed is dropped.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish: " + program.toStdString();
        return run;
    }
    // exitCode means something only after a normal exit. A program ended by a signal becomes -1,
    // so a check for status 0 cannot pass on a crash.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// Searches the PATH of the test process, the same one RunProgram's children get by default.
bool HaveTool(const char* name) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// The one package the fixture packed, or empty.
QString PackageFile() {
    // Exactly one match counts. Two packages of different versions in the folder give an empty
    // name, just as none does, so that a test fails instead of examining a leftover one.
    const QStringList debs =
        QDir(QStringLiteral(TICKLANE_PACKAGE_DIR)).entryList({"ticklane_*.deb"}, QDir::Files);
    return debs.size() == 1 ? QStringLiteral(TICKLANE_PACKAGE_DIR "/") + debs.front() : QString();
}

// A macro and not a function, because GTEST_SKIP and ASSERT_FALSE return from the function they
// stand in, and because it declares deb for the rest of the test. Use it once per test, before
// anything that needs deb. A missing tool skips the test, while a missing package fails it.
#define REQUIRE_PACKAGE()                                                      \
    if (!HaveTool("dpkg-deb")) {                                               \
        GTEST_SKIP() << "dpkg-deb is missing (scripts/deps test installs it)"; \
    }                                                                          \
    const QString deb = PackageFile();                                         \
    ASSERT_FALSE(deb.isEmpty()) << "no single ticklane_*.deb in " TICKLANE_PACKAGE_DIR

// The name must be a string literal, as the message is joined to it by the preprocessor's literal
// concatenation.
#define REQUIRE_TOOL(name)                                                  \
    if (!HaveTool(name)) {                                                  \
        GTEST_SKIP() << name " is missing (scripts/deps test installs it)"; \
    }

// The package unpacked (dpkg-deb -x) into a fresh folder.
struct Unpacked {
    // Must stay declared before run: members are initialised in this order, and the dpkg-deb call
    // that fills run already needs the folder's path. A constructor cannot use ASSERT, so each
    // test checks run.status before it reads any file.
    testsupport::TempDir dir;
    Outcome run;
    explicit Unpacked(const QString& deb)
        : run(RunProgram("dpkg-deb", {"-x", deb, QString::fromStdString(dir.path())})) {}
    // The path must be relative. With an absolute right-hand side, fs::path drops the left one,
    // and "/usr/bin/quotesite" would name the file of the running system instead of the unpacked
    // one.
    fs::path operator/(const std::string& path) const { return fs::path(dir.path()) / path; }
};

// Collects what the first group of the pattern captured in each match, so the pattern needs a
// group. The set drops repeats and order, which lets two texts be compared by the words they
// mention.
std::set<std::string> Words(const std::string& text, const QRegularExpression& pattern) {
    std::set<std::string> words;
    auto matches = pattern.globalMatch(QString::fromStdString(text));
    while (matches.hasNext()) {
        words.insert(matches.next().captured(1).toStdString());
    }
    return words;
}

// A file that cannot be opened reads as empty; the callers notice through the match or setting
// they then fail to find.
std::string ReadText(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

TEST(Package, HoldsTheProgramItsCompanionsAndItsMetadata) {
    REQUIRE_PACKAGE();
    const std::string arch = RunProgram("dpkg", {"--print-architecture"}).out;
    EXPECT_EQ(QFileInfo(deb).fileName().toStdString(),
              "ticklane_" TICKLANE_VERSION "_" + arch.substr(0, arch.find('\n')) + ".deb");

    const Outcome contents = RunProgram("dpkg-deb", {"--contents", deb});
    ASSERT_EQ(contents.status, 0) << contents.err;
    // "-rwxr-xr-x root/root  1234 2026-12-16 10:00 ./usr/bin/ticklane" (links add " -> target")
    std::set<std::string> files;
    std::set<std::string> executables;
    for (const QString& line :
         QString::fromStdString(contents.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(fields.size(), 6) << line.toStdString();
        EXPECT_EQ(fields[1], "root/root") << line.toStdString();
        QString path = line.mid(line.indexOf(" ./") + 2);
        path = path.left(path.indexOf(" -> ") < 0 ? path.size() : path.indexOf(" -> "));
        if (fields[0].startsWith('d')) {
            continue;
        }
        files.insert(path.toStdString());
        if (fields[0].startsWith("-rwx")) {
            executables.insert(path.toStdString());
        }
        EXPECT_TRUE(path.startsWith("/usr/bin/") || path.startsWith("/usr/lib/ticklane/") ||
                    path.startsWith("/usr/share/") ||
                    path == "/lib/systemd/system/quotesite.service" ||
                    path == "/etc/default/quotesite")
            << path.toStdString();
    }
    const std::set<std::string> expected = {
        "/usr/bin/ticklane",
        "/usr/bin/quotesite",
        "/usr/lib/ticklane/Ticklane",
        "/usr/lib/ticklane/private/libticklane_quote.so.1",
        "/usr/lib/ticklane/private/libticklane_platform.so.1",
        "/usr/lib/ticklane/private/libticklane_program.so.1",
        "/usr/lib/ticklane/ticklane-window",
        "/usr/lib/ticklane/quotesite",
        "/usr/lib/ticklane/listings.csv",
        "/usr/lib/ticklane/cboe.source",
        "/usr/lib/ticklane/nasdaq.source",
        "/usr/lib/ticklane/stooq.source",
        "/usr/lib/ticklane/tiingo.source",
        "/usr/lib/ticklane/twelvedata.source",
        "/usr/lib/ticklane/uninstall",
        "/usr/lib/ticklane/input.txt",
        "/usr/share/applications/ticklane.desktop",
        "/usr/share/icons/hicolor/scalable/apps/ticklane.svg",
        "/usr/share/metainfo/ticklane.metainfo.xml",
        "/usr/share/man/man1/ticklane.1.gz",
        "/usr/share/man/man1/quotesite.1.gz",
        "/usr/share/doc/ticklane/copyright",
        "/usr/share/doc/ticklane/changelog.gz",
        "/usr/share/doc/ticklane/ReadMe.txt",
        "/usr/share/doc/ticklane/Software License Agreement.txt",
        "/lib/systemd/system/quotesite.service",
        "/etc/default/quotesite",
    };
    EXPECT_EQ(files, expected);
    EXPECT_EQ(executables, (std::set<std::string>{"/usr/bin/ticklane", "/usr/lib/ticklane/Ticklane",
                                                  "/usr/lib/ticklane/ticklane-window",
                                                  "/usr/lib/ticklane/quotesite",
                                                  "/usr/lib/ticklane/uninstall"}));

    // Dependencies come from dpkg-shlibdeps: the Qt libraries the programs link, with versions.
    const Outcome depends = RunProgram("dpkg-deb", {"--field", deb, "Depends"});
    for (const char* library : {"libc6 (>=", "libqt6widgets6 (>=", "libqt6network6 (>=",
                                "libqt6dbus6 (>=", "libstdc++6 (>=", "libqt6sql6 (>=",
                                "libqt6sql6-sqlite", "libqt6keychain1 (>=", "libsecret-1-0"}) {
        EXPECT_NE(depends.out.find(library), std::string::npos) << depends.out;
    }
    // The window's keys need a secret store to answer, which the desktop provides.
    EXPECT_NE(RunProgram("dpkg-deb", {"--field", deb, "Recommends"}).out.find("gnome-keyring"),
              std::string::npos);
    // The quote site speaks HTTP on its own descriptors: no HTTP server library is needed.
    EXPECT_EQ(depends.out.find("libqt6httpserver6"), std::string::npos) << depends.out;
}

TEST(Package, DesktopEntryMetadataAndPackagePassTheDistributionsCheckers) {
    REQUIRE_PACKAGE();
    REQUIRE_TOOL("desktop-file-validate");
    REQUIRE_TOOL("appstreamcli");
    REQUIRE_TOOL("lintian");
    const Unpacked root(deb);
    ASSERT_EQ(root.run.status, 0) << root.run.err;

    const Outcome desktop = RunProgram(
        "desktop-file-validate",
        {QString::fromStdString((root / "usr/share/applications/ticklane.desktop").string())});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    // The exit status alone would not show this, since the validator can print hints and still
    // exit with 0.
    EXPECT_EQ(desktop.out + desktop.err, "");  // not even a hint

    // --no-net keeps the validator from looking up the links in the metadata, so the result does
    // not depend on a connection.
    const Outcome metainfo = RunProgram(
        "appstreamcli",
        {"validate", "--no-net", "--pedantic",
         QString::fromStdString((root / "usr/share/metainfo/ticklane.metainfo.xml").string())});
    EXPECT_EQ(metainfo.status, 0) << metainfo.out << metainfo.err;

    // Errors fail the check; warnings and notes are for a person to weigh.
    const Outcome lintian = RunProgram("lintian", {"--no-tag-display-limit", deb}, 280000);
    // MultilineOption makes ^ and $ match at every line, so each line starting with "E: " adds one
    // entry, and lines starting with "W: " or "I: " add none. The set printed on failure then
    // lists just the errors.
    EXPECT_EQ(Words(lintian.out, QRegularExpression(QStringLiteral("^E: (.*)$"),
                                                    QRegularExpression::MultilineOption)),
              std::set<std::string>{})
        << lintian.out << lintian.err;
    // Any exit code is accepted, but not a run that failed to start, crashed or timed out: its
    // output has no "E: " lines either and would pass the check above.
    EXPECT_NE(lintian.status, -1) << lintian.err;
}

// Every option of --help has its entry in the manual page and the page names no other option.
TEST(Package, ManualPagesCoverTheOptionsOfHelp) {
    REQUIRE_PACKAGE();
    const Unpacked root(deb);
    ASSERT_EQ(root.run.status, 0) << root.run.err;
    // The lookbehind refuses dashes that follow a word character or another dash, so "a--b" and
    // "---x" give nothing. The name ends at the first character that is neither a small letter nor
    // a dash: "--listen=ADDR" gives "--listen".
    const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*)"));
    struct Page {
        const char* program;
        const char* page;
    };
    // The help text is asked of the programs named by the build's macros, while the pages come
    // from the unpacked package.
    for (const Page& p : {Page{TICKLANE_BIN, "usr/share/man/man1/ticklane.1.gz"},
                          Page{TICKLANE_QUOTESITE_BIN, "usr/share/man/man1/quotesite.1.gz"}}) {
        SCOPED_TRACE(p.page);
        const Outcome help = RunProgram(QString::fromLatin1(p.program), {"--help"});
        ASSERT_EQ(help.status, 0) << help.err;
        const Outcome page =
            RunProgram("gzip", {"-dc", QString::fromStdString((root / p.page).string())});
        ASSERT_EQ(page.status, 0) << page.err;
        // roff writes a hyphen in an option as "\-" and switches fonts with "\fB" and the like.
        QString roff = QString::fromStdString(page.out);
        // Traced for one option: "\fB\-\-print\fR" becomes "\fB--print\fR" here and "--print"
        // after the next step.
        roff.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        // The three alternatives are the forms \f[name], \f(xx and \fB. Left in place, the B of
        // "\fB--print" would be a word character before the dashes, and the lookbehind of the
        // option pattern would reject the option.
        roff.remove(QRegularExpression(QStringLiteral(R"(\\f(\[[^]]*\]|\(..|.))")));
        const std::set<std::string> inHelp = Words(help.out, option);
        // Without this, a help text and a page that both yield no options would compare as equal.
        EXPECT_FALSE(inHelp.empty()) << help.out;
        EXPECT_EQ(Words(roff.toStdString(), option), inHelp) << help.out;
    }
}

// The office service: its settings are a conffile, nothing enables or starts it (no maintainer
// scripts), systemd-analyze passes it and rates its exposure "OK" or better, and its command
// line, with the shipped settings, starts the packaged site.
TEST(Package, QuoteSiteServiceIsOffHardenedAndVerified) {
    REQUIRE_PACKAGE();
    REQUIRE_TOOL("systemd-analyze");
    const Unpacked root(deb);
    ASSERT_EQ(root.run.status, 0) << root.run.err;
    const Outcome conffiles = RunProgram("dpkg-deb", {"--info", deb, "conffiles"});
    EXPECT_EQ(conffiles.out, "/etc/default/quotesite\n");
    const Outcome info = RunProgram("dpkg-deb", {"--info", deb});
    for (const char* script : {"preinst", "postinst", "prerm", "postrm"}) {
        EXPECT_EQ(info.out.find(script), std::string::npos) << info.out;
    }

    // The system's own units stand beside it in the root, so the unit's dependencies resolve;
    // its manual page is the packaged one.
    std::error_code copied;
    fs::copy("/lib/systemd/system", root / "lib/systemd/system",
             fs::copy_options::recursive | fs::copy_options::skip_existing |
                 fs::copy_options::copy_symlinks,
             copied);
    ASSERT_FALSE(copied) << copied.message();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MANPATH", QString::fromStdString((root / "usr/share/man").string()));
    const QString rootOption = "--root=" + QString::fromStdString(root.dir.path());
    const Outcome verify =
        RunProgram("systemd-analyze",
                   {"verify", rootOption, "/lib/systemd/system/quotesite.service"}, 60000, env);
    EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
    EXPECT_EQ(verify.out + verify.err, "");
    const Outcome security = RunProgram(
        "systemd-analyze", {"security", "--offline=true", rootOption, "quotesite.service"});
    const QRegularExpressionMatch rated =
        QRegularExpression(QStringLiteral("exposure level for quotesite.service: ([0-9.]+) (\\w+)"))
            .match(QString::fromStdString(security.out + security.err));
    ASSERT_TRUE(rated.hasMatch()) << security.out << security.err;
    RecordProperty("exposure", rated.captured(1).toStdString());
    EXPECT_LT(rated.captured(1).toDouble(), 4.0) << rated.captured(0).toStdString();

    // ExecStart with the shipped settings (on a free loopback port, simulated) starts the site.
    QString unit = QString::fromStdString(ReadText(root / "lib/systemd/system/quotesite.service"));
    unit.replace(QStringLiteral("\\\n"), QStringLiteral(" "));
    const QRegularExpressionMatch exec =
        QRegularExpression(QStringLiteral("^ExecStart=/usr/bin/quotesite (.*)$"),
                           QRegularExpression::MultilineOption)
            .match(unit);
    ASSERT_TRUE(exec.hasMatch()) << unit.toStdString();
    QHash<QString, QString> settings;
    const QString defaults = QString::fromStdString(ReadText(root / "etc/default/quotesite"));
    for (const QString& line : defaults.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (!line.startsWith('#') && equals > 0) {
            settings.insert(line.left(equals), line.mid(equals + 1));
        }
    }
    settings.insert("QUOTESITE_LISTEN", "127.0.0.1:0");
    settings.insert("QUOTESITE_SOURCE", "simulated");
    QStringList arguments;
    for (const QString& word : exec.captured(1).split(' ', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch variable =
            QRegularExpression(QStringLiteral("^\\$\\{?(\\w+)\\}?$")).match(word);
        if (!variable.hasMatch()) {
            arguments << word;
            continue;
        }
        ASSERT_TRUE(settings.contains(variable.captured(1))) << variable.captured(1).toStdString();
        arguments << settings.value(variable.captured(1)).split(' ', Qt::SkipEmptyParts);
        settings.remove(variable.captured(1));
    }
    EXPECT_TRUE(settings.isEmpty())
        << "settings the unit does not use: " << settings.keys().join(' ').toStdString();
    // systemd names the unit's state folder in $STATE_DIRECTORY: the day's path goes there.
    EXPECT_NE(unit.indexOf(QStringLiteral("\nStateDirectory=quotesite\n")), -1);
    testsupport::TempDir state;
    QProcessEnvironment siteEnv = QProcessEnvironment::systemEnvironment();
    siteEnv.insert("STATE_DIRECTORY", QString::fromStdString(state.path()));
    QProcess site;
    site.setProcessEnvironment(siteEnv);
    site.start(QString::fromStdString((root / "usr/bin/quotesite").string()), arguments);
    ASSERT_TRUE(site.waitForStarted(10000));
    EXPECT_TRUE(testsupport::WaitFor([&] { return site.canReadLine(); }, 20000))
        << arguments.join(' ').toStdString() << site.readAllStandardError().toStdString();
    EXPECT_TRUE(site.readLine().startsWith("listening on 127.0.0.1:"));
    site.terminate();
    EXPECT_TRUE(site.waitForFinished(10000));
    EXPECT_EQ(site.exitCode(), 0);
    EXPECT_TRUE(fs::is_regular_file(fs::path(state.path()) / "quotesite-history.sqlite"));
}

// Installed by dpkg into a throw-away root, the launcher on the PATH runs the packaged program
// in the user's data folder against the packaged quote site; removal takes every file of the
// package and nothing of the user's.
TEST(Package, InstalledProgramPrintsQuotesAndRemovalLeavesTheUsersFiles) {
    REQUIRE_PACKAGE();
    testsupport::TempDir rootDir;
    testsupport::TempDir home;
    const fs::path root = rootDir.path();
    // dpkg needs this much of its database to exist in the new root: the two folders and a status
    // file, whose emptiness means that no package is installed.
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");
    rootDir.write("var/lib/dpkg/status", "");
    // The empty database knows no libc or Qt package, hence --force-depends; --force-not-root lets
    // an ordinary user run the installation. The log goes to /dev/null to leave the system's own
    // log alone.
    const QStringList dpkg = {"--root=" + QString::fromStdString(root.string()), "--log=/dev/null",
                              "--force-depends", "--force-not-root"};
    const Outcome install = RunProgram("dpkg", dpkg + QStringList{"--install", deb});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    QProcess site;
    // Seed and clock are fixed so that the prices do not depend on when the test runs. The port is
    // left to the system and learnt from the first line printed.
    site.start(QString::fromStdString((root / "usr/bin/quotesite").string()),
               {"--listen", "127.0.0.1:0", "--seed", "1", "--clock", "2026-12-15T14:30:00-05:00"});
    ASSERT_TRUE(site.waitForStarted(10000));
    ASSERT_TRUE(testsupport::WaitFor([&] { return site.canReadLine(); }, 20000))
        << site.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8(site.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("listening on ")) << line.toStdString();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The user's folders are looked for below HOME, so it points to the throw-away home.
    // XDG_DATA_HOME would take precedence over ~/.local/share, and a quote host set by whoever
    // runs the tests would change the second run below, which must have none.
    env.insert("HOME", QString::fromStdString(home.path()));
    env.remove("XDG_DATA_HOME");
    env.remove("TICKLANE_QUOTE_HOST");
    const Outcome print =
        RunProgram(QString::fromStdString((root / "usr/bin/ticklane").string()),
                   {"--quote-host", line.mid(QStringLiteral("listening on ").size()), "--print"},
                   60000, env, QString::fromStdString(home.path()));
    site.terminate();
    site.waitForFinished(10000);
    EXPECT_EQ(print.status, 0) << print.err;
    EXPECT_NE(print.out.find("^DJI"), std::string::npos) << print.out;
    EXPECT_NE(print.out.find("Adv "), std::string::npos) << print.out;
    const fs::path userFolder = fs::path(home.path()) / ".local/share/Ticklane";
    EXPECT_TRUE(fs::is_regular_file(userFolder / "input.txt"));
    EXPECT_TRUE(fs::is_regular_file(userFolder / "input_data_qt1.txt"));
    // Planted by the test, so that the removal has a settings file of the user's to leave alone.
    fs::create_directories(fs::path(home.path()) / ".config/Ticklane");
    home.write(".config/Ticklane/Ticklane.conf", "[General]\n");

    // What the menu entry runs: with no quote host set, a private site from the package; the
    // simulated market chosen here, as the test must not reach the internet.
    const Outcome withSite =
        RunProgram(QString::fromStdString((root / "usr/bin/ticklane").string()),
                   {"--with-site", "--site-source", "simulated", "--print", "--realtime"}, 60000,
                   env, QString::fromStdString(home.path()));
    EXPECT_EQ(withSite.status, 0) << withSite.err;
    EXPECT_NE(withSite.err.find("Simulated market (not real prices)"), std::string::npos)
        << withSite.err;
    EXPECT_NE(withSite.out.find("^DJI"), std::string::npos) << withSite.out;
    EXPECT_TRUE(fs::is_regular_file(userFolder / "input_data_qt2.txt"));

    // Purged, as the service's settings are a conffile that a plain removal keeps.
    const Outcome remove = RunProgram("dpkg", dpkg + QStringList{"--purge", "ticklane"});
    ASSERT_EQ(remove.status, 0) << remove.out << remove.err;
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        // The search with start position 0 is a test for the prefix: dpkg's own database stays
        // after a purge and is exempt. Directories are ignored too, so only files and links count
        // as left behind.
        if (!entry.is_directory() && path.rfind("var/lib/dpkg/", 0) != 0) {
            left.insert(path);
        }
    }
    EXPECT_EQ(left, std::set<std::string>{});
    for (const char* name : {"input.txt", "input_data_qt1.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(userFolder / name)) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path(home.path()) / ".config/Ticklane/Ticklane.conf"));
}

// The installed launcher with no quote host, no setting and no network (its own network
// namespace with only loopback up): it starts the private site as a gateway to the whole chain of
// live sources, and says that live prices are unavailable instead of showing a dead source as
// unknown symbols, naming every source of the chain it tried (those the installed quotesite's
// own --check-sources asks there).
TEST(Package, InstalledLauncherWithoutNetworkStartsTheLiveGatewayAndSaysPricesAreUnavailable) {
    REQUIRE_PACKAGE();
    if (!HaveTool("unshare") || !HaveTool("ip") ||
        RunProgram("unshare", {"-n", "ip", "link", "set", "lo", "up"}).status != 0) {
        GTEST_SKIP() << "no network namespace can be made here (unshare -n needs root)";
    }
    testsupport::TempDir rootDir;
    testsupport::TempDir home;
    const fs::path root = rootDir.path();
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");
    rootDir.write("var/lib/dpkg/status", "");
    const QStringList dpkg = {"--root=" + QString::fromStdString(root.string()), "--log=/dev/null",
                              "--force-depends", "--force-not-root"};
    const Outcome install = RunProgram("dpkg", dpkg + QStringList{"--install", deb});
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(home.path()));
    env.remove("XDG_DATA_HOME");
    env.remove("TICKLANE_QUOTE_HOST");
    const QString launcher = QString::fromStdString((root / "usr/bin/ticklane").string());
    const Outcome offline = RunProgram(
        "unshare", {"-n", "sh", "-c", "ip link set lo up && exec \"$0\" --print", launcher}, 60000,
        env, QString::fromStdString(home.path()));
    EXPECT_EQ(offline.status, 1) << offline.out << offline.err;
    EXPECT_NE(offline.err.find("Live prices unavailable: "), std::string::npos) << offline.err;
    EXPECT_EQ(offline.out.find("symbol not"), std::string::npos) << offline.out;

    const QString site = QString::fromStdString((root / "usr/bin/quotesite").string());
    const Outcome chain =
        RunProgram("unshare",
                   {"-n", "sh", "-c",
                    "ip link set lo up && exec \"$0\" --source live --check-sources --tsv", site},
                   60000, env, QString::fromStdString(home.path()));
    EXPECT_EQ(chain.status, 1) << "no source answers offline: " << chain.out << chain.err;
    int tried = 0;
    for (const QString& line : QString::fromStdString(chain.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 4) << line.toStdString();
        if (fields[1] == "not_asked") {
            continue;  // a keyed source without its key is not in the chain
        }
        ++tried;
        EXPECT_TRUE(QString::fromStdString(offline.err).contains(fields[0], Qt::CaseInsensitive))
            << fields[0].toStdString() << " is not named in: " << offline.err;
    }
    EXPECT_GE(tried, 2) << chain.out;
}
