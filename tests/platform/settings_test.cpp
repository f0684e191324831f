// The settings file: defaults when missing, defaults and a reason when broken, safe writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

// A missing file counts as success, not as an error: the result is ok and holds the default,
// false.
TEST(SettingsFile, MissingFileGivesDefaultsSilently) {
    testsupport::TempDir dir;
    const platform::Result<platform::Settings> read =
        platform::ReadSettings(dir.file("Ticklane.conf"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(read.value().colourBlindPalette);
}

TEST(SettingsFile, BrokenFilesGiveDefaultsAndAReason) {
    // The first case breaks the syntax, with an unclosed section header and stray bytes. The
    // second is well-formed INI whose value is not a boolean. Both must be reported with the
    // file's name in the reason.
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"not INI", "[Display\nColourBlindPalette=true\n\x01\x02\xff"},
        {"bad value", "[Display]\nColourBlindPalette=maybe\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        dir.write("Ticklane.conf", c.bytes);
        const platform::Result<platform::Settings> read =
            platform::ReadSettings(dir.file("Ticklane.conf"));
        EXPECT_FALSE(read.ok());
        EXPECT_NE(read.error().find("Ticklane.conf"), std::string::npos) << read.error();
    }
    testsupport::TempDir dir;
    // The path exists here but cannot be read as a file, so it must not be taken for the silent
    // missing-file case.
    ASSERT_EQ(::mkdir(dir.file("Ticklane.conf").c_str(), 0700), 0);  // a folder in its place
    EXPECT_NE(platform::ReadSettings(dir.file("Ticklane.conf")).error(), "");
}

TEST(SettingsFile, WrittenSettingsReadBackAndOtherKeysStay) {
    testsupport::TempDir dir;
    // The file starts with a foreign section, so the write has to merge its own key into it rather
    // than start from an empty file.
    dir.write("Ticklane.conf", "[Other]\nKept=1\n");
    const std::string path = dir.file("Ticklane.conf");
    ASSERT_TRUE(platform::WriteSettings(path, {true}).ok());
    EXPECT_TRUE(platform::ReadSettings(path).value().colourBlindPalette);
    EXPECT_NE(dir.read("Ticklane.conf").find("Kept=1"), std::string::npos);
    // Writing false after true shows that the stored value is replaced, and that false is not just
    // the default for an absent key.
    ASSERT_TRUE(platform::WriteSettings(path, {false}).ok());
    EXPECT_FALSE(platform::ReadSettings(path).value().colourBlindPalette);
}

// A write replaces the file by a renamed one and never writes into the old file, so a write
// broken off half-way leaves the old settings whole.
TEST(SettingsFile, WritesReplaceTheFileInsteadOfWritingIntoIt) {
    testsupport::TempDir dir;
    const std::string path = dir.file("Ticklane.conf");
    ASSERT_TRUE(platform::WriteSettings(path, {true}).ok());
    const std::string before = dir.read("Ticklane.conf");
    // The hard link gives the first file a second name. Writing in place would change the text
    // seen through both names; a rename moves only Ticklane.conf to a new file, so old.conf still
    // holds the text saved with true.
    ASSERT_EQ(::link(path.c_str(), dir.file("old.conf").c_str()), 0);
    ASSERT_TRUE(platform::WriteSettings(path, {false}).ok());
    EXPECT_EQ(dir.read("old.conf"), before);
    EXPECT_NE(dir.read("Ticklane.conf"), before);
}

// The program settings are process-wide state, kept in memory for the chosen path. The folder in
// that path does not exist yet, so the save has to create it.
TEST(SettingsFile, ProgramSettingsFollowTheChosenPath) {
    testsupport::TempDir dir;
    platform::SetProgramSettingsPath(dir.file("Ticklane/Ticklane.conf"));
    EXPECT_FALSE(platform::ProgramSettings().colourBlindPalette);
    EXPECT_TRUE(platform::SaveProgramSettings({true}).ok());
    // Without choosing the path again, the true below could come from memory and would not prove
    // that the file was written.
    platform::SetProgramSettingsPath(dir.file("Ticklane/Ticklane.conf"));  // read again
    EXPECT_TRUE(platform::ProgramSettings().colourBlindPalette);
    // Leaves the process on a path with no file, so code that reads the program settings later
    // starts from defaults.
    platform::SetProgramSettingsPath(dir.file("none.conf"));
}

// A save that cannot be written fails with the file's name, and the run keeps the new settings.
TEST(SettingsFile, ASaveIntoAReadOnlyFolderFailsWithTheReason) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("Ticklane").c_str(), 0700), 0);
    dir.write("Ticklane/Ticklane.conf", "[Display]\nColourBlindPalette=false\n");
    const std::string path = dir.file("Ticklane/Ticklane.conf");
    const std::string before = dir.read("Ticklane/Ticklane.conf");
    // Comes after the folder and file are made, since both steps need write permission.
    testsupport::UnwritableFolder locked(dir.file("Ticklane"));
    // If the folder stays writable the save would succeed, so the test is skipped with the reason.
    if (!locked.failure().empty()) {
        GTEST_SKIP() << locked.failure();
    }
    platform::SetProgramSettingsPath(path);
    const platform::Status saved = platform::SaveProgramSettings({true});
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "cannot write " + path);
    // Memory and disk now differ on purpose: this run sees true, while the file still says false.
    EXPECT_TRUE(platform::ProgramSettings().colourBlindPalette);
    // The quote source is saved by a separate function, which must report the same failure in the
    // same words.
    const platform::Status source = platform::SaveProgramQuoteSource("simulated");
    EXPECT_EQ(source.error(), "cannot write " + path);
    EXPECT_EQ(dir.read("Ticklane/Ticklane.conf"), before);
    platform::SetProgramSettingsPath(dir.file("none.conf"));
}

}  // namespace

namespace {

// The install notes name the file the Options menu writes, where they once said that Ticklane
// keeps no settings.
TEST(SettingsFile, TheInstallNotesNameTheFileWhereItLies) {
    std::ifstream in(TICKLANE_SOURCE_DIR "/packaging/Install Notes.txt");
    const std::string notes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that failed to open also reads as empty text, and the next check would then pass
    // without proving anything.
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.find("keeps no settings"), std::string::npos);
    // A null array means the variable was not set, while an empty one means it was set to nothing.
    // Only the first is left unset afterwards.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    const std::string path = platform::DefaultSettingsPath();
    if (!saved.isNull()) {
        qputenv("XDG_CONFIG_HOME", saved);
    }
    const std::string home = qEnvironmentVariable("HOME").toStdString();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It has to be an ASSERT because the substr below relies on it.
    ASSERT_EQ(path.rfind(home, 0), 0u) << path;
    // The notes write the home folder as a tilde. With HOME at /home/u, a path /home/u/a/b.conf
    // would be looked for as ~/a/b.conf.
    EXPECT_NE(notes.find("~" + path.substr(home.size())), std::string::npos) << path;
}

}  // namespace
