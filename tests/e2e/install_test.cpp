// The install step lays down everything the uninstaller removes, and the installed program
// runs against the installed quote site.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
    EXPECT_NE(entry.find("Exec=\"" + program + "\""), std::string::npos) << entry;
    EXPECT_NE(entry.find("Icon=ticklane"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Installed("share/icons/hicolor/scalable/apps/ticklane.svg")));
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
