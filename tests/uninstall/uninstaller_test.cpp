/*
 * Clicks through the uninstaller window in temporary folders and checks the boxes it raises, the
 * files it leaves and the exit status it asks for. The fixture redirects three process-wide
 * settings, the current folder, the package records and the message handler, and restores them
 * afterwards. Its handler answers at once instead of opening a box, so a click on Button1 has run
 * the whole removal by the time it returns. With each request it stores which listed files still
 * exist, which lets tests check the order of asking and deleting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "support/TestSupport.h"
#include "tests/uninstall/FixedFileList.h"
#include "uninstall/PackageOwner.h"
#include "uninstall/uninstallprgt.h"

namespace fs = std::filesystem;

namespace {

// A reference to the shared fixture list, not a copy. Its order matters, since failure boxes are
// expected in the same order.
const std::vector<std::string>& kListed = testsupport::kFixedList;
// Files of the same folder that are not Ticklane's to remove.
const std::vector<std::string> kKept = {
    "uninstall", "input.txt",    "input_data_qt1.txt", "input_data_qt2.txt",
    "quotesite", "listings.csv", "Ticklane.exe",       "readme.txt",
};

struct ShownBox {
    platform::MessageRequest request;
    std::set<std::string> listedPresent;  // listed files still there when the box came up
};

// Runs each test inside a fresh folder with the uninstaller's window, answering its boxes and
// recording them and the exit status it asks for.
class UninstallerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the folder changes, because TearDown has to return to it. The uninstaller
        // works on the current folder, so every click in these tests acts on the temporary one.
        home_ = fs::current_path();
        fs::current_path(dir_.path());
        // The package manager's records of this test, empty unless a test writes one.
        uninstall::SetPackageDatabaseFolder(packages_.path());
        // The snapshot is taken before the answer is returned, so it shows the folder as it was
        // while the user would still be looking at the box.
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            boxes_.push_back({request, ListedPresent()});
            // Only a box with a Cancel button gets the answer under test; a plain notice can only
            // be answered with Ok.
            return request.buttons == platform::MessageButtons::OkCancel
                       ? confirmAnswer_
                       : platform::MessageAnswer::Ok;
        });
        // Statuses are collected in a vector rather than a single value, so a second Terminate
        // from one click would show up as an extra element.
        QObject::connect(&form_, &TForm1::Terminate, [this](platform::ExitStatus status) {
            exitStatuses_.push_back(platform::ToInt(status));
        });
    }
    void TearDown() override {
        // The handler captures this, so it must be unhooked before the fixture object goes away.
        platform::SetMessageHandler(nullptr);
        uninstall::SetPackageDatabaseFolder(uninstall::kPackageDatabaseFolder);
        // Leaves the temporary folder before dir_ is destroyed, which happens after TearDown.
        fs::current_path(home_);
    }

    // Writes into dir_ whatever the current folder is, and can be repeated to put back a full set
    // of files.
    void Lay(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            dir_.write(name, "contents of " + name);
        }
    }
    std::set<std::string> ListedPresent() const {
        std::set<std::string> present;
        for (const std::string& name : kListed) {
            // symlink_status looks at the entry itself, so a dangling link or a folder of that
            // name also counts as present.
            if (fs::exists(fs::symlink_status(dir_.file(name)))) {
                present.insert(name);
            }
        }
        return present;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : boxes_) {
            texts.push_back(box.request.text);
        }
        return texts;
    }
    void ExpectKeptFilesSurvive() const {
        for (const std::string& name : kKept) {
            EXPECT_TRUE(fs::exists(dir_.file(name))) << name;
        }
    }

    // Compared character for character, including the two spaces before "your".
    static constexpr const char* kConfirm =
        "Are you sure you want to remove Ticklane from  your computer?";

    testsupport::TempDir dir_;
    testsupport::TempDir packages_;
    fs::path home_;
    TForm1 form_;
    // Tests that refuse the removal set this to Cancel before clicking.
    platform::MessageAnswer confirmAnswer_ = platform::MessageAnswer::Ok;
    // Grows with every click, so a test that loops over cases clears it and exitStatuses_ first.
    std::vector<ShownBox> boxes_;
    std::vector<int> exitStatuses_;
};

TEST_F(UninstallerTest, RemovesEveryListedFileAndNothingElse) {
    Lay(kListed);
    Lay(kKept);
    form_.Button1->click();

    // The whole sequence is compared, so a stray failure box between the two would fail the test.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kConfirm, "Finished"}));
    // Stops the test here if a box is missing, since the lines below index both.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[0].request.caption, "Alter");
    EXPECT_EQ(boxes_[0].request.buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(boxes_[0].listedPresent.size(), kListed.size());  // asked before deleting
    EXPECT_EQ(boxes_[1].request.caption, "Alter");
    EXPECT_EQ(boxes_[1].request.buttons, platform::MessageButtons::Ok);
    EXPECT_TRUE(ListedPresent().empty());
    ExpectKeptFilesSurvive();
    // Exactly one exit request, with status 1 even though the removal succeeded.
    EXPECT_EQ(exitStatuses_, std::vector<int>{1});
}

// Files the package manager owns are its to remove: one box says how, and nothing is deleted.
TEST_F(UninstallerTest, AnInstallOfThePackageManagerIsLeftToIt) {
    Lay(kListed);
    Lay(kKept);
    // dpkg's list of the package names the program here (by another path to the same file).
    fs::create_directory_symlink(dir_.path(), packages_.file("link"));
    // The list is found under a name with an architecture suffix, and its last path reaches the
    // program through the link. Plain text comparison with the path in dir_ would miss it, so the
    // match has to resolve both to the same file.
    packages_.write("ticklane:amd64.list", "/.\n/usr\n" + packages_.file("link/Ticklane") + "\n");
    form_.Button1->click();

    // The confirmation is absent, so ownership is checked before the user is asked anything.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "Ticklane was installed by the package manager. Remove it with your "
                              "software manager, or: sudo apt remove ticklane"}));
    EXPECT_EQ(boxes_[0].request.buttons, platform::MessageButtons::Ok);
    EXPECT_EQ(ListedPresent().size(), kListed.size());
    ExpectKeptFilesSurvive();
    EXPECT_EQ(exitStatuses_, std::vector<int>{1});
}

// Only the package's own list counts: another package's list naming the file, or a list of
// the package naming other files, leaves a folder install to the uninstaller.
TEST(PackageOwner, OnlyTheTicklanePackagesListClaimsTheProgram) {
    testsupport::TempDir install;
    testsupport::TempDir packages;
    install.write("Ticklane", "program");
    const std::string folder = install.path();
    // With no lists in the folder, nothing claims the program.
    EXPECT_FALSE(uninstall::InstalledByPackageManager(folder, "", packages.path()));
    // Names the right file, but under a package name that merely starts with ticklane.
    packages.write("ticklane-extra.list", install.file("Ticklane") + "\n");
    // The right package, but its path is not the program in the install folder.
    packages.write("ticklane.list", "/usr/lib/ticklane/Ticklane\n");
    EXPECT_FALSE(uninstall::InstalledByPackageManager(folder, "", packages.path()));
    // Replaces the previous list. The matching path is the last line and has no newline after it,
    // so an unterminated line must count too.
    packages.write("ticklane.list", "/usr/lib/ticklane/Ticklane\n" + install.file("Ticklane"));
    EXPECT_TRUE(uninstall::InstalledByPackageManager(folder, "", packages.path()));
    // The uninstaller's own file, listed, claims it from any current folder.
    testsupport::TempDir elsewhere;
    EXPECT_TRUE(uninstall::InstalledByPackageManager(elsewhere.path(), install.file("Ticklane"),
                                                     packages.path()));
    // The same list claims nothing once neither the folder nor the uninstaller's own path leads to
    // the program.
    EXPECT_FALSE(uninstall::InstalledByPackageManager(elsewhere.path(), "", packages.path()));
}

TEST_F(UninstallerTest, CancelTouchesNothing) {
    // The confirmation pass runs first and leaves confirmAnswer_ at Cancel; that does not affect
    // the second pass, where Button2 raises no box.
    for (bool inConfirmation : {true, false}) {
        SCOPED_TRACE(inConfirmation ? "Cancel in the confirmation" : "Cancel in the window");
        boxes_.clear();
        exitStatuses_.clear();
        Lay(kListed);
        Lay(kKept);
        if (inConfirmation) {
            confirmAnswer_ = platform::MessageAnswer::Cancel;
            form_.Button1->click();
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{kConfirm});
        } else {
            form_.Button2->click();
            EXPECT_TRUE(boxes_.empty());
        }
        EXPECT_EQ(ListedPresent().size(), kListed.size());
        ExpectKeptFilesSurvive();
        // Cancelling ends with the same status 1 as a finished removal.
        EXPECT_EQ(exitStatuses_, std::vector<int>{1});
    }
}

// A file that cannot be deleted gets its own box, and the removal goes on after it.
TEST_F(UninstallerTest, EachFailureIsReportedAndTheNextFileIsStillDeleted) {
    // Entries in failures must follow the order of kListed, because the box texts are compared in
    // sequence.
    struct Case {
        const char* name;
        std::vector<std::string> missing;
        std::vector<std::string> folders;  // a folder in place of the file
        std::vector<std::string> failures;
    };
    // The folder case uses an empty folder, which a general remove call would delete; the
    // uninstaller is expected to report it and leave it in place.
    const Case cases[] = {
        {"ReadMe.txt missing", {"ReadMe.txt"}, {}, {"ReadMe.txt"}},
        {"folder named Ticklane", {}, {"Ticklane"}, {"Ticklane"}},
        {"library and licence missing",
         {"libticklane_platform.so.1", "Software License Agreement.txt"},
         {},
         {"libticklane_platform.so.1", "Software License Agreement.txt"}},
        {"empty folder", kListed, {}, kListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new folder, so leftovers of one cannot hide a failure in the next. The
        // listedPresent snapshots still look at dir_ and say nothing about these folders.
        testsupport::TempDir caseDir;
        fs::current_path(caseDir.path());
        boxes_.clear();
        exitStatuses_.clear();
        for (const std::string& name : kListed) {
            if (std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end()) {
                continue;
            }
            if (std::find(c.folders.begin(), c.folders.end(), name) != c.folders.end()) {
                // A relative name, so it lands in caseDir, the current folder.
                fs::create_directory(name);
            } else {
                caseDir.write(name, "x");
            }
        }
        caseDir.write("input.txt", "IBM\n");
        form_.Button1->click();

        std::vector<std::string> expected = {kConfirm};
        for (const std::string& name : c.failures) {
            expected.push_back("Could not delete - " + name);
        }
        expected.push_back("Finished");
        EXPECT_EQ(BoxTexts(), expected);
        // Skips the confirmation at the front and the closing notice at the back. With one failure
        // there are three boxes and just k = 1 is checked; writing k + 1 < size avoids unsigned
        // wrap-around when there are none.
        for (size_t k = 1; k + 1 < boxes_.size(); ++k) {
            EXPECT_EQ(boxes_[k].request.caption, "Alter");
            EXPECT_EQ(boxes_[k].request.buttons, platform::MessageButtons::Ok);
        }
        for (const std::string& name : kListed) {
            const bool folder =
                std::find(c.folders.begin(), c.folders.end(), name) != c.folders.end();
            // Files that were deleted or never there are gone, so the only names left are those
            // taken by folders.
            EXPECT_EQ(fs::exists(name), folder) << name;
        }
        EXPECT_TRUE(fs::exists("input.txt"));
        EXPECT_EQ(exitStatuses_, std::vector<int>{1});
        // Steps out of caseDir before it is destroyed at the end of the pass.
        fs::current_path(dir_.path());
    }
}

// The failure box for the program comes up after the earlier files are gone and before the
// licence after it is touched.
TEST_F(UninstallerTest, DeletesInListOrder) {
    Lay(kListed);
    // Swapping the program for a folder forces a failure partway through the list, and the box it
    // raises serves as a probe of the folder at that moment.
    fs::remove("Ticklane");
    fs::create_directory("Ticklane");
    form_.Button1->click();
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[1].request.text, "Could not delete - Ticklane");
    // The snapshot holds the folder itself, which could not be deleted, and the licence, whose
    // turn has not come.
    EXPECT_EQ(boxes_[1].listedPresent,
              (std::set<std::string>{"Ticklane", "Software License Agreement.txt"}));
}

TEST_F(UninstallerTest, ClosingTheWindowEndsWithoutDeleting) {
    Lay(kListed);
    // Closing the last visible window would otherwise make Qt quit the application while the
    // events below are processed.
    QApplication::setQuitOnLastWindowClosed(false);
    form_.show();
    form_.close();
    // Gives anything queued by the close time to arrive before checking that nothing happened.
    testsupport::SpinEvents(50);
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_TRUE(boxes_.empty());
    // Closing the window does not emit Terminate, unlike Button2.
    EXPECT_TRUE(exitStatuses_.empty());
    EXPECT_EQ(ListedPresent().size(), kListed.size());
}

TEST(UninstallerWindow, ControlsAsTheUserSeesThem) {
    // Needs no fixture, as nothing is clicked and no file is touched.
    TForm1 form;
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "Unistall Ticklane");
    EXPECT_EQ(form.size(), QSize(431, 212));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());  // fixed border
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    struct Control {
        QWidget* widget;
        const char* name;
        QRect bounds;
    };
    const Control controls[] = {
        {form.Label1, "Label1", QRect(39, 20, 358, 59)},
        {form.Button1, "Button1", QRect(72, 85, 130, 26)},
        {form.Button2, "Button2", QRect(267, 85, 91, 26)},
        {form.Label2, "Label2", QRect(39, 130, 371, 59)},
    };
    for (const Control& c : controls) {
        EXPECT_EQ(c.widget->objectName(), c.name);
        EXPECT_EQ(c.widget->geometry(), c.bounds) << c.name;
    }
    EXPECT_EQ(form.Button1->text(), "Remove Ticklane");
    EXPECT_EQ(form.Button2->text(), "Cancel");
    // Tab moves from the removal button straight to Cancel.
    EXPECT_EQ(form.Button1->nextInFocusChain(), form.Button2);
    EXPECT_EQ(form.Label2->text(),
              "Note: This unistall program must be in the same folder as the Ticklane program for "
              "it to function properly.");
    EXPECT_TRUE(form.Label1->text().contains("remove Ticklane"));
    for (QLabel* label : {form.Label1, form.Label2}) {
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->font().pixelSize(), 15);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
}

}  // namespace
