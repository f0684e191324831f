// The install step lays down everything the uninstaller removes, and the installed program
// runs against the installed quote site.

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support/TestSupport.h"
#include "uninstall/UninstallFiles.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new testsupport::TempDir();
        QProcess install;
        install.start(QStringLiteral(TICKLANE_CMAKE_COMMAND),
                      {"--install", QStringLiteral(TICKLANE_BUILD_DIR), "--prefix",
                       QString::fromStdString(prefix_->path())});
        install.waitForFinished(120000);
        installLog_ = install.readAllStandardOutput().toStdString() +
                      install.readAllStandardError().toStdString();
        installStatus_ = install.exitStatus() == QProcess::NormalExit ? install.exitCode() : -1;
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    static fs::path Installed(const std::string& name) { return fs::path(prefix_->path()) / name; }

    static testsupport::TempDir* prefix_;
    static std::string installLog_;
    static int installStatus_;
};

testsupport::TempDir* InstallTest::prefix_ = nullptr;
std::string InstallTest::installLog_;
int InstallTest::installStatus_ = -1;

TEST_F(InstallTest, LaysDownEveryFileTheUninstallerRemovesAndTheirCompanions) {
    ASSERT_EQ(installStatus_, 0) << installLog_;
    for (const char* name : uninstall::kInstalledFiles) {
        EXPECT_TRUE(fs::is_regular_file(Installed(name))) << name;
    }
    for (const char* name : {"uninstall", "input.txt", "quotesite", "listings.csv"}) {
        EXPECT_TRUE(fs::is_regular_file(Installed(name))) << name;
    }
    EXPECT_EQ(
        ReadAll(Installed("Software License Agreement.txt")),
        ReadAll(fs::path(TICKLANE_SOURCE_DIR) / "ui/resources/Software License Agreement.txt"));
    EXPECT_EQ(
        ReadAll(Installed("Software License Agreement.txt")).rfind("Software License Agreement", 0),
        0u);
}

TEST_F(InstallTest, DesktopEntryAndIconLandWhereMenusLook) {
    ASSERT_EQ(installStatus_, 0) << installLog_;
    const std::string entry = ReadAll(Installed("share/applications/ticklane.desktop"));
    const std::string program = fs::weakly_canonical(Installed("Ticklane")).string();
    // Live prices by default, through the site the entry starts.
    EXPECT_NE(entry.find("Exec=\"" + program + "\" --user-folder --with-site --site-source live\n"),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("Icon=ticklane"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Installed("share/icons/hicolor/scalable/apps/ticklane.svg")));
}

// The manifest beside the program names every other file the install laid down, by plain name in
// the program's folder and by absolute path elsewhere, with the checksum of what it laid down.
TEST_F(InstallTest, ManifestListsEveryInstalledFileWithItsChecksum) {
    ASSERT_EQ(installStatus_, 0) << installLog_;
    std::map<std::string, std::string> listed;
    std::istringstream lines(ReadAll(Installed("install.manifest")));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] != '#') {
            ASSERT_GT(line.size(), 66u) << line;
            ASSERT_EQ(line.substr(64, 2), "  ") << line;
            listed[line.substr(66)] = line.substr(0, 64);
        }
    }
    const fs::path prefix = fs::weakly_canonical(prefix_->path());
    std::map<std::string, std::string> installed;
    for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
        if (entry.is_directory() || entry.path().filename() == "install.manifest") {
            continue;
        }
        QFile file(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << entry.path();
        const std::string sum = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                    .toHex()
                                    .toStdString();
        const std::string name = entry.path().parent_path() == prefix
                                     ? entry.path().filename().string()
                                     : entry.path().string();
        installed[name] = sum;
    }
    EXPECT_EQ(listed, installed);
    EXPECT_EQ(listed.count("input.txt"), 1u);
    EXPECT_EQ(listed.count((prefix / "share/applications/ticklane.desktop").string()), 1u);
}

TEST_F(InstallTest, InstalledTicklanePrintsQuotesFromTheInstalledQuoteSite) {
    ASSERT_EQ(installStatus_, 0) << installLog_;
    QProcess site;
    site.setWorkingDirectory(QString::fromStdString(prefix_->path()));
    site.start(QString::fromStdString(Installed("quotesite").string()),
               {"--listen", "127.0.0.1:0", "--seed", "1", "--clock", "2026-12-15T14:30:00-05:00"});
    ASSERT_TRUE(site.waitForStarted(10000));
    ASSERT_TRUE(testsupport::WaitFor([&] { return site.canReadLine(); }, 20000))
        << site.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8(site.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("listening on ")) << line.toStdString();
    const QString hostPort = line.mid(QStringLiteral("listening on ").size());

    QProcess ticklane;
    ticklane.setWorkingDirectory(QString::fromStdString(prefix_->path()));
    ticklane.start(QString::fromStdString(Installed("Ticklane").string()),
                   {"--quote-host", hostPort, "--print", "input.txt"});
    ASSERT_TRUE(ticklane.waitForFinished(60000));
    const std::string out = ticklane.readAllStandardOutput().toStdString();
    site.terminate();
    site.waitForFinished(10000);

    EXPECT_EQ(ticklane.exitCode(), 0) << ticklane.readAllStandardError().toStdString();
    EXPECT_NE(out.find("IBM"), std::string::npos) << out;
    EXPECT_NE(out.find("^DJI"), std::string::npos) << out;
    EXPECT_EQ(out.find(" symbol "), std::string::npos) << out;
    EXPECT_NE(out.find("Adv "), std::string::npos) << out;
    EXPECT_TRUE(fs::is_regular_file(Installed("input_data_qt1.txt")));
}

}  // namespace
