// The uninstaller after an install that wrote its manifest: the install's other files go (the
// uninstaller last), the user's stay, and a manifest entry can never steer a deletion elsewhere.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QPushButton>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "support/TestSupport.h"
#include "tests/uninstall/FixedFileList.h"
#include "uninstall/uninstallprgt.h"

namespace fs = std::filesystem;

namespace {

using testsupport::kFixedList;
const std::vector<std::string> kOtherProgramFiles = {"quotesite", "listings.csv", "input.txt"};
const std::vector<std::string> kUserFiles = {"input_data_qt1.txt", "input_data_qt2.txt",
                                             "input_alerts.txt", "mine.txt", "Ticklane.conf"};
constexpr const char* kConfirm = "Are you sure you want to remove Ticklane from  your computer?";

std::string Sha256(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::string(64, '0');
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

bool Exists(const fs::path& path) {
    return fs::exists(fs::symlink_status(path));
}

struct Box {
    std::string text;
    bool uninstallerPresent;
    bool manifestPresent;
};

// An install folder with its manifest, and a separate data folder for the desktop entry and
// icon, as an install to a folder lays them down.
class ManifestRemovalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::current_path();
        fs::current_path(folder_.path());
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            boxes_.push_back({request.text, Exists("uninstall"), Exists("install.manifest")});
            return platform::MessageAnswer::Ok;
        });
        QObject::connect(&form_, &TForm1::Terminate, [this](platform::ExitStatus status) {
            exitStatuses_.push_back(platform::ToInt(status));
        });
        for (const auto& names : {kFixedList, kOtherProgramFiles}) {
            for (const std::string& name : names) {
                folder_.write(name, "installed " + name);
            }
        }
        folder_.write("uninstall", "installed uninstall");
        for (const fs::path& file : {DesktopEntry(), Icon()}) {
            fs::create_directories(file.parent_path());
            data_.write(fs::relative(file, data_.path()).string(), "installed");
        }
    }
    void TearDown() override {
        platform::SetMessageHandler(nullptr);
        fs::current_path(home_);
    }

    fs::path DesktopEntry() const {
        return fs::path(data_.path()) / "applications/ticklane.desktop";
    }
    fs::path Icon() const {
        return fs::path(data_.path()) / "icons/hicolor/scalable/apps/ticklane.svg";
    }
    // The manifest as the install writes it, with the checksums of the files as they are now,
    // and any extra lines after it.
    void WriteManifest(const std::vector<std::string>& extra = {}) const {
        std::string text = "# Files laid down by the install\n";
        for (const auto& names : {kFixedList, kOtherProgramFiles}) {
            for (const std::string& name : names) {
                text += Sha256(name) + "  " + name + "\n";
            }
        }
        text += Sha256("uninstall") + "  uninstall\n";
        for (const fs::path& file : {DesktopEntry(), Icon()}) {
            text += Sha256(file) + "  " + file.string() + "\n";
        }
        for (const std::string& line : extra) {
            text += line + "\n";
        }
        folder_.write("install.manifest", text);
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const Box& box : boxes_) {
            texts.push_back(box.text);
        }
        return texts;
    }

    testsupport::TempDir folder_;
    testsupport::TempDir data_;
    fs::path home_;
    TForm1 form_;
    std::vector<Box> boxes_;
    std::vector<int> exitStatuses_;
};

TEST_F(ManifestRemovalTest, RemovesEveryInstalledFileAndNothingOfTheUsers) {
    WriteManifest();
    for (const std::string& name : kUserFiles) {
        folder_.write(name, "the user's " + name);
    }
    form_.Button1->click();

    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kConfirm, "Finished"}));
    for (const auto& names : {kFixedList, kOtherProgramFiles}) {
        for (const std::string& name : names) {
            EXPECT_FALSE(Exists(name)) << name;
        }
    }
    for (const char* name : {"uninstall", "install.manifest"}) {
        EXPECT_FALSE(Exists(name)) << name;
    }
    EXPECT_FALSE(Exists(DesktopEntry()));
    EXPECT_FALSE(Exists(Icon()));
    for (const std::string& name : kUserFiles) {
        EXPECT_TRUE(Exists(name)) << name;
    }
    EXPECT_EQ(exitStatuses_, std::vector<int>{1});
}

// A failure among the manifest's files is reported and the rest still go; the manifest and the
// uninstaller are still there at that moment, and go last.
TEST_F(ManifestRemovalTest, ReportsEachFailureAndRemovesItselfLast) {
    WriteManifest();
    fs::remove(DesktopEntry());
    fs::create_directory(DesktopEntry());  // cannot be deleted as a file
    fs::remove("listings.csv");
    form_.Button1->click();

    ASSERT_EQ(BoxTexts(), (std::vector<std::string>{kConfirm, "Could not delete - listings.csv",
                                                    "Could not delete - " + DesktopEntry().string(),
                                                    "Finished"}));
    for (std::size_t k = 1; k <= 2; ++k) {
        EXPECT_TRUE(boxes_[k].uninstallerPresent);
        EXPECT_TRUE(boxes_[k].manifestPresent);
    }
    EXPECT_FALSE(Exists("quotesite"));
    EXPECT_FALSE(Exists(Icon()));
    EXPECT_FALSE(Exists("uninstall"));
    EXPECT_FALSE(Exists("install.manifest"));
}

// A file that differs from what the install laid down is the user's now and stays, silently.
TEST_F(ManifestRemovalTest, KeepsFilesChangedSinceTheInstall) {
    testsupport::TempDir outside;
    outside.write("notes.txt", "the user's notes");
    WriteManifest();
    folder_.write("input.txt", "IBM\nMSFT\nMY OWN\n");  // the user edited the sample portfolio
    fs::remove("quotesite");
    fs::create_symlink(outside.file("notes.txt"), "quotesite");
    form_.Button1->click();

    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kConfirm, "Finished"}));
    EXPECT_EQ(folder_.read("input.txt"), "IBM\nMSFT\nMY OWN\n");
    EXPECT_TRUE(Exists("quotesite"));
    EXPECT_EQ(outside.read("notes.txt"), "the user's notes");
    EXPECT_FALSE(Exists("listings.csv"));
    EXPECT_FALSE(Exists("uninstall"));
}

// Entries that leave the install folder, or name anything but the desktop entry and icon outside
// it, delete nothing, even with the right checksum.
TEST_F(ManifestRemovalTest, AnEntryOutsideTheInstallsPlacesDeletesNothing) {
    testsupport::TempDir outside;
    const fs::path outsideDir = outside.path();
    const std::string outsideName = outsideDir.filename().string();
    outside.write("victim.txt", "the user's file");
    fs::create_directories(outsideDir / "applications");
    outside.write("applications/ticklane.desktop", "another install's entry");
    fs::create_directory("sub");
    folder_.write("sub/victim.txt", "the user's file");
    const std::string sum = Sha256(outsideDir / "victim.txt");
    const std::string entrySum = Sha256(outsideDir / "applications/ticklane.desktop");
    WriteManifest({
        sum + "  " + (outsideDir / "victim.txt").string(),
        sum + "  ../" + outsideName + "/victim.txt",
        sum + "  sub/victim.txt",
        sum + "  " + folder_.path() + "/../" + outsideName + "/victim.txt",
        entrySum + "  " + outsideDir.string() + "/x/../applications/ticklane.desktop",
        entrySum + "  " + outsideDir.string() + "/./applications/ticklane.desktop",
        entrySum + "  " + outsideDir.string() + "//applications/ticklane.desktop",
        sum + " " + (outsideDir / "victim.txt").string(),  // one blank: not a manifest line
        sum.substr(0, 63) + "X  " + (outsideDir / "victim.txt").string(),
        sum + "  .",
        sum + "  ..",
    });
    form_.Button1->click();

    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kConfirm, "Finished"}));
    EXPECT_EQ(outside.read("victim.txt"), "the user's file");
    EXPECT_EQ(outside.read("applications/ticklane.desktop"), "another install's entry");
    EXPECT_EQ(folder_.read("sub/victim.txt"), "the user's file");
    EXPECT_FALSE(Exists("uninstall"));
}

// The real install step and the uninstaller agree: after a removal in an installed folder only
// the user's files are left.
TEST(InstalledCopyRemoval, LeavesOnlyTheUsersFiles) {
    testsupport::TempDir prefix;
    QProcess install;
    install.start(QStringLiteral(TICKLANE_CMAKE_COMMAND),
                  {"--install", QStringLiteral(TICKLANE_BUILD_DIR), "--prefix",
                   QString::fromStdString(prefix.path())});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    ASSERT_TRUE(Exists(prefix.file("install.manifest")));
    ASSERT_TRUE(Exists(prefix.file("share/applications/ticklane.desktop")));
    for (const std::string& name : kUserFiles) {
        prefix.write(name, "the user's " + name);
    }

    const fs::path home = fs::current_path();
    fs::current_path(prefix.path());
    std::vector<std::string> boxes;
    platform::SetMessageHandler([&](const platform::MessageRequest& request) {
        boxes.push_back(request.text);
        return platform::MessageAnswer::Ok;
    });
    {
        TForm1 form;
        form.Button1->click();
    }
    platform::SetMessageHandler(nullptr);
    fs::current_path(home);

    EXPECT_EQ(boxes, (std::vector<std::string>{kConfirm, "Finished"}));
    std::set<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(prefix.path())) {
        if (!entry.is_directory()) {
            left.insert(fs::relative(entry.path(), prefix.path()).string());
        }
    }
    EXPECT_EQ(left, std::set<std::string>(kUserFiles.begin(), kUserFiles.end()));
}

}  // namespace
