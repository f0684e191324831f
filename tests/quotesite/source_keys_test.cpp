// The keys folder: a key per source read from a folder only the user may use, every other
// folder or file refused with its path and the reason, and no reason that shows a key.
#include "quotesite/sources/SourceKeys.h"
#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr char kKey[] = "k3y-S3cr3t_value";

struct KeysCase {
    const char* name;
    std::function<void(const testsupport::TempDir&, const std::string& folder)> arrange;
    const char* reason;  // part of the refusal; empty when the keys are read
    const char* stooq;   // the key read for stooq when read
};

void Chmod(const std::string& path, mode_t mode) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

TEST(SourceKeys, ReadsOneKeyAFileFromAFolderOnlyTheUserMayUse) {
    const KeysCase cases[] = {
        {"a key with its trailing blanks",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("keys/stooq", std::string(kKey) + " \t\r\n");
             Chmod(folder + "/stooq", 0600);
         },
         "", kKey},
        {"no file: no key", [](const testsupport::TempDir&, const std::string&) {}, "", ""},
        {"a file of another name is never read",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("keys/other", kKey);
             Chmod(folder + "/other", 0644);
         },
         "", ""},
        {"a folder others may enter",
         [](const testsupport::TempDir&, const std::string& folder) { Chmod(folder, 0711); },
         "may be used by its group or others (mode 0711)", ""},
        {"a key file the group may read",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("keys/stooq", kKey);
             Chmod(folder + "/stooq", 0640);
         },
         "keys/stooq may be used by its group or others (mode 0640)", ""},
        {"a link in place of the file",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("elsewhere", kKey);
             std::filesystem::create_symlink(dir.file("elsewhere"), folder + "/stooq");
         },
         "keys/stooq is a link", ""},
        {"a folder in place of the file",
         [](const testsupport::TempDir&, const std::string& folder) {
             std::filesystem::create_directory(folder + "/stooq");
             Chmod(folder + "/stooq", 0700);
         },
         "keys/stooq is not a plain file", ""},
        {"an empty file",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("keys/stooq", " \n");
             Chmod(folder + "/stooq", 0600);
         },
         "keys/stooq is empty", ""},
        {"two lines",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("keys/stooq", std::string(kKey) + "\n" + kKey + "\n");
             Chmod(folder + "/stooq", 0600);
         },
         "keys/stooq holds more than one line", ""},
        {"a control character",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("keys/stooq", std::string(kKey) + "\x1b[2J");
             Chmod(folder + "/stooq", 0600);
         },
         "keys/stooq holds characters that no key has", ""},
        {"a whole file past a key's size",
         [](const testsupport::TempDir& dir, const std::string& folder) {
             dir.write("keys/stooq", std::string(5000, 'k'));
             Chmod(folder + "/stooq", 0600);
         },
         "keys/stooq is larger than a key", ""},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string folder = dir.file("keys");
        std::filesystem::create_directory(folder);
        Chmod(folder, 0700);
        c.arrange(dir, folder);
        const auto keys =
            quotesite::ReadSourceKeys({QString::fromStdString(folder), false}, {"stooq", "tiingo"});
        if (*c.reason == '\0') {
            ASSERT_TRUE(keys.ok()) << keys.error();
            EXPECT_EQ(keys.value().keyOf("stooq"), QByteArray(c.stooq));
            EXPECT_FALSE(keys.value().has("tiingo"));
            continue;
        }
        ASSERT_FALSE(keys.ok());
        EXPECT_NE(keys.error().find(c.reason), std::string::npos) << keys.error();
        EXPECT_EQ(keys.error().rfind("--keys-dir: ", 0), 0u) << keys.error();
        EXPECT_EQ(keys.error().find("k3y"), std::string::npos) << keys.error();
    }
}

TEST(SourceKeys, AFolderOrFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only the superuser can give a file to another user";
    }
    for (const bool folderOfAnother : {true, false}) {
        testsupport::TempDir dir;
        const std::string folder = dir.file("keys");
        std::filesystem::create_directory(folder);
        Chmod(folder, 0700);
        dir.write("keys/stooq", kKey);
        Chmod(folder + "/stooq", 0600);
        const std::string given = folderOfAnother ? folder : folder + "/stooq";
        ASSERT_EQ(::chown(given.c_str(), 65534, 65534), 0);
        const auto keys =
            quotesite::ReadSourceKeys({QString::fromStdString(folder), false}, {"stooq"});
        ASSERT_FALSE(keys.ok());
        EXPECT_NE(keys.error().find(given + " belongs to another user"), std::string::npos)
            << keys.error();
    }
}

TEST(SourceKeys, TheServiceManagersFolderIsItsOwnToGuard) {
    // Its files are readable by the unit's user through an access list, so their mode shows
    // the group bits; a folder it did not make means no key was handed over.
    testsupport::TempDir dir;
    const std::string folder = dir.file("credentials");
    std::filesystem::create_directory(folder);
    dir.write("credentials/stooq", kKey);
    Chmod(folder, 0550);
    Chmod(folder + "/stooq", 0440);
    const QString credentials = QString::fromStdString(folder);
    const quotesite::KeysFolder defaulted = quotesite::KeysFolderOf({}, credentials);
    EXPECT_TRUE(defaulted.fromServiceManager);
    const auto keys = quotesite::ReadSourceKeys(defaulted, {"stooq"});
    ASSERT_TRUE(keys.ok()) << keys.error();
    EXPECT_EQ(keys.value().keyOf("stooq"), kKey);
    EXPECT_TRUE(quotesite::KeysFolderOf(credentials, credentials).fromServiceManager);
    EXPECT_FALSE(quotesite::KeysFolderOf(credentials, {}).fromServiceManager);
    EXPECT_FALSE(quotesite::ReadSourceKeys({credentials, false}, {"stooq"}).ok());

    const QString gone = QString::fromStdString(dir.file("gone"));
    EXPECT_TRUE(quotesite::ReadSourceKeys(quotesite::KeysFolderOf({}, gone), {"stooq"}).ok());
    const auto named = quotesite::ReadSourceKeys(quotesite::KeysFolderOf(gone, {}), {"stooq"});
    ASSERT_FALSE(named.ok());
    EXPECT_NE(named.error().find("No such file"), std::string::npos) << named.error();
    EXPECT_TRUE(quotesite::ReadSourceKeys(quotesite::KeysFolderOf({}, {}), {"stooq"}).ok());
}

TEST(SourceKeys, AKeyIsTakenOutOfAnyText) {
    EXPECT_EQ(quotesite::WithoutKey("GET /q?apikey=k3y&s=ibm: k3y refused", "k3y"),
              "GET /q?apikey=***&s=ibm: *** refused");
    EXPECT_EQ(quotesite::WithoutKey("token=a%2Bb and a+b", "a+b"), "token=*** and ***");
    EXPECT_EQ(quotesite::WithoutKey("nothing to hide", ""), "nothing to hide");
    // A text an upstream cut short itself keeps a part of the key: any run of six characters or
    // more of it goes too; shorter runs are ordinary text.
    const QByteArray key = "Qx81-secret-Key";
    EXPECT_EQ(quotesite::WithoutKey("Bad apikey=Qx81-secre", key), "Bad apikey=***");
    EXPECT_EQ(quotesite::WithoutKey("token ...ret-Key! and Qx81-", key), "token ...***! and Qx81-");
    EXPECT_EQ(quotesite::WithoutKey("no secre, Key or Qx81", key), "no secre, Key or Qx81");
}

}  // namespace
