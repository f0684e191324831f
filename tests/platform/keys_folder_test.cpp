// The private folder of one-line keys that a program of ours is handed: only the user can read
// it, it is made where the runtime folder is, it holds exactly the keys, it refuses what is not a
// key without leaving anything behind, and it is gone once removed or let go.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/FileOps.h"
#include "platform/KeysFolder.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The runtime folder of one test, put back afterwards.
class RuntimeFolder {
  public:
    explicit RuntimeFolder(const char* value) {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        if (value != nullptr) {
            ::setenv("XDG_RUNTIME_DIR", value, 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    ~RuntimeFolder() {
        if (had_) {
            ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }

  private:
    bool had_ = false;
    std::string old_;
};

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

int EntriesIn(const std::string& folder) {
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++entries;
    }
    return entries;
}

TEST(KeysFolder, HoldsOneFileAKeyThatOnlyTheUserCanReadInTheRuntimeFolder) {
    testsupport::TempDir runtime;
    const RuntimeFolder set(runtime.path().c_str());
    // A lax umask must not make the files any more readable.
    const mode_t oldMask = ::umask(0);
    platform::Result<platform::KeysFolder> made =
        platform::KeysFolder::Make({{"stooq", "k-1"}, {"tiingo", "abc0123"}});
    ::umask(oldMask);
    ASSERT_TRUE(made) << made.error();
    const fs::path folder = made.value().path();
    EXPECT_EQ(folder.parent_path(), fs::path(runtime.path()));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(EntriesIn(folder), 2);
    for (const auto& [name, key] :
         std::map<std::string, std::string>{{"stooq", "k-1"}, {"tiingo", "abc0123"}}) {
        EXPECT_EQ(ModeOf(folder / name), 0600u) << name;
        const platform::Result<std::string> text =
            platform::ReadWholeFile((folder / name).string());
        ASSERT_TRUE(text) << text.error();
        EXPECT_EQ(text.value(), key + "\n") << name;
    }

    EXPECT_TRUE(made.value().Remove());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(made.value().path().empty());
    EXPECT_TRUE(made.value().Remove()) << "removing twice is nothing to do";
}

TEST(KeysFolder, WithoutAUsableRuntimeFolderItIsAPrivateTemporaryOneAndGoesWithItsOwner) {
    testsupport::TempDir temp;
    // Set, but gone: as good as none.
    const RuntimeFolder unset((temp.path() + "/no-such-runtime-folder").c_str());
    const char* oldTemp = std::getenv("TMPDIR");
    const std::string keepTemp = oldTemp != nullptr ? oldTemp : "";
    ::setenv("TMPDIR", temp.path().c_str(), 1);
    fs::path folder;
    {
        platform::Result<platform::KeysFolder> made = platform::KeysFolder::Make({{"stooq", "k"}});
        ASSERT_TRUE(made) << made.error();
        folder = made.value().path();
        EXPECT_EQ(folder.parent_path(), fs::path(temp.path()));
        EXPECT_EQ(ModeOf(folder), 0700u);
        // Moved to a new owner, it stays until that owner lets it go.
        platform::KeysFolder owner = std::move(made.value());
        EXPECT_TRUE(fs::exists(folder / "stooq"));
    }
    if (oldTemp != nullptr) {
        ::setenv("TMPDIR", keepTemp.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST(KeysFolder, RefusesWhatIsNotAKeyAndLeavesNothingBehind) {
    testsupport::TempDir runtime;
    const RuntimeFolder set(runtime.path().c_str());
    const struct {
        const char* label;
        std::map<std::string, std::string> keys;
    } cases[] = {
        {"a name that climbs out", {{"../stooq", "k"}}},
        {"a name with a slash", {{"a/b", "k"}}},
        {"an upper-case name", {{"Stooq", "k"}}},
        {"an empty name", {{"", "k"}}},
        {"an empty key", {{"stooq", ""}}},
        {"a key of two lines", {{"stooq", "k1\nk2"}}},
        {"a key with a carriage return", {{"stooq", "k1\r"}}},
        {"a key with a zero byte", {{"stooq", std::string("k1\0k2", 5)}}},
        {"a good key beside a bad one", {{"stooq", "k"}, {"tiingo", "t\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const platform::Result<platform::KeysFolder> made = platform::KeysFolder::Make(c.keys);
        EXPECT_FALSE(made);
        EXPECT_EQ(made.error().find("k1"), std::string::npos) << "the reason holds no key";
        EXPECT_EQ(EntriesIn(runtime.path()), 0);
    }
}

}  // namespace
