/*
 * Checks DeleteFile against real files in a temporary folder: what it refuses, with which error
 * text, and what is left on disk afterwards. Each test looks at both the returned status and the
 * file system, so a false report of success or failure shows up. The last test needs a process
 * without superuser rights and forks one when the test itself runs as the superuser.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/FileOps.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using platform::DeleteFile;

TEST(FileOps, DeletesFilesOnly) {
    testsupport::TempDir dir;
    dir.write("quote.txt", "IBM\n");
    fs::create_directory(dir.file("folder"));

    const platform::Status missing = DeleteFile(dir.file("missing.txt"));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "no such file");

    // An empty folder would be removable.
    const platform::Status folder = DeleteFile(dir.file("folder"));
    EXPECT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "is a folder");
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));

    EXPECT_TRUE(DeleteFile(dir.file("quote.txt")).ok());
    EXPECT_FALSE(fs::exists(dir.file("quote.txt")));
}

TEST(FileOps, RelativeNamesResolveAgainstTheCurrentFolder) {
    testsupport::TempDir dir;
    dir.write("ReadMe.txt", "x");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before any expectation
    // runs. The result waits in a bool until then.
    fs::current_path(dir.path());
    const bool deleted = DeleteFile("ReadMe.txt").ok();
    fs::current_path(before);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(fs::exists(dir.file("ReadMe.txt")));
}

// A file in a folder without write permission cannot be deleted. The superuser ignores folder
// permissions, so then the deletion is tried in a child process that has given them up.
TEST(FileOps, FileInReadOnlyFolderIsNotDeleted) {
    testsupport::TempDir dir;
    const std::string folder = dir.file("locked");
    fs::create_directory(folder);
    // Must come before the chmod to 0555, which would stop the file being created. The outer
    // folder gets 0755 so that another user can reach the locked one.
    dir.write("locked/Ticklane", "program");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);

    bool deleted = true;
    if (::geteuid() != 0) {
        deleted = DeleteFile(folder + "/Ticklane").ok();
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const uid_t nobody = 65534;
            // The group goes first: after setuid the process no longer has the right to change it.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
                ::_exit(3);
            }
            ::_exit(DeleteFile(folder + "/Ticklane").ok() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3) << "could not give up the superuser's rights";
        // The child's exit code carries the result: 1 means the file was deleted, 0 that the
        // deletion was refused.
        deleted = WEXITSTATUS(status) == 1;
    }
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(fs::exists(folder + "/Ticklane"));
}
