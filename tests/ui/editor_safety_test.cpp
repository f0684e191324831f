// A portfolio save that fails at any point leaves the list on disk as it was: a folder that
// cannot be written, a disk that fills up during the write, and a process killed while it
// writes. Saves go through the real window's editor.
#include <QDir>
#include <QPlainTextEdit>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "quote/QuoteTexts.h"
#include "support/TestSupport.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"

using ui::CreateStartupWindows;
using ui::TFormQuote;

namespace {

using testsupport::TempDir;

constexpr char kOldList[] = "IBM\nMSFT\n^DJI\n";
constexpr char kListName[] = "list.txt";
// Lines of each version the child that saves until it is killed writes.
constexpr int kSaveLoopLines = 150000;

// Lines enough that one save takes a while, alternating between two versions (the child's,
// tests/ui/EditorSaveLoop.cpp, are the same).
QString BigList(char version, int lines) {
    QString text;
    text.reserve(lines * 7);
    for (int line = 0; line < lines; ++line) {
        text += QStringLiteral("%1%2\n")
                    .arg(QLatin1Char(version))
                    .arg(line % 100000, 5, 10, QLatin1Char('0'));
    }
    return text;
}

// True when the process has a file of the folder open (a save's temporary copy, named or not).
bool HoldsFileIn(pid_t pid, const std::string& folder) {
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder + "/", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The editor of a real window, with every box answered OK and recorded.
class Editor {
  public:
    Editor() : startFolder_(QDir::currentPath()) {
        form_ = std::make_unique<TFormQuote>(*session_);
        CreateStartupWindows(*form_);
        form_->PortfolioPauseMs = 0;
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            messages.push_back(request);
            return platform::MessageAnswer::Ok;
        });
    }
    ~Editor() {
        platform::SetMessageHandler(nullptr);
        form_.reset();
        QDir::setCurrent(startFolder_);
    }

    // Opens the list through "Edit Portfolio", puts text in the editor and clicks Save.
    void Open(const std::string& path) {
        form_->ChooseFile = [path] { return QString::fromStdString(path); };
        form_->Button5Click();
    }
    void Save(const QString& text) {
        form_->RichEdit2->setPlainText(text);
        messages.clear();
        form_->Button7Click();
    }
    // True when a box with the error caption was shown by the last save.
    bool ReportedFailure() const {
        for (const auto& message : messages) {
            if (message.caption == quote::kErrorCaption) {
                return true;
            }
        }
        return false;
    }

    std::vector<platform::MessageRequest> messages;

  private:
    QString startFolder_;
    std::unique_ptr<QuoteSession> session_ = std::make_unique<QuoteSession>();
    std::unique_ptr<TFormQuote> form_;
};

using testsupport::SmallTmpfs;

TEST(EditorSafety, SaveIntoAFolderThatCannotBeWrittenKeepsTheList) {
    TempDir dir;
    const std::string folder = dir.file("lists");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/" + kListName;
    std::unique_ptr<SmallTmpfs> tmpfs;
    if (::geteuid() == 0) {
        // Permissions do not stop root: a read-only mount does.
        tmpfs = std::make_unique<SmallTmpfs>(folder);
        if (!tmpfs->mounted()) {
            GTEST_SKIP() << "running as root without permission to mount: " << tmpfs->error();
        }
        dir.write("lists/list.txt", kOldList);
        ASSERT_TRUE(tmpfs->MakeReadOnly()) << std::strerror(errno);
    } else {
        dir.write("lists/list.txt", kOldList);
        ::chmod(folder.c_str(), 0555);
    }
    {
        Editor editor;
        editor.Open(path);
        editor.Save(QStringLiteral("GE\nF\n"));
        EXPECT_TRUE(editor.ReportedFailure());
    }
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(dir.read("lists/list.txt"), kOldList);
}

TEST(EditorSafety, SaveThatFillsTheDiskKeepsTheList) {
    TempDir dir;
    const std::string folder = dir.file("lists");
    std::filesystem::create_directory(folder);
    SmallTmpfs tmpfs(folder);
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << tmpfs.error();
    }
    dir.write("lists/list.txt", kOldList);
    Editor editor;
    editor.Open(folder + "/" + kListName);
    editor.Save(BigList('A', 20000));  // 140 kB on a 64 kB disk
    EXPECT_TRUE(editor.ReportedFailure());
    EXPECT_EQ(dir.read("lists/list.txt"), kOldList);
    // What the failed save wrote is gone again, so the disk has room for a list that fits.
    editor.Save(QStringLiteral("GE\n"));
    EXPECT_FALSE(editor.ReportedFailure());
    EXPECT_EQ(dir.read("lists/list.txt"), "GE\n");
}

TEST(EditorSafety, SaveKilledMidWriteLeavesAWholeList) {
    TempDir dir;
    dir.write(kListName, kOldList);
    const std::string a = BigList('A', kSaveLoopLines).toStdString();
    const std::string b = BigList('B', kSaveLoopLines).toStdString();

    int kills = 0;
    int midWrite = 0;  // kills that came while a temporary copy was being written
    for (int round = 0; round < 5; ++round) {
        // Everything the child needs is made before fork: after it, only exec and plain calls.
        std::string program = TICKLANE_EDITOR_SAVE_LOOP_BIN;
        std::string folder = dir.path();
        std::string listName = kListName;
        std::string lines = std::to_string(kSaveLoopLines);
        char* argv[] = {program.data(), folder.data(), listName.data(), lines.data(), nullptr};
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::close(devNull);
        ASSERT_GT(child, 0);
        // Kill it once a save is under way: the child then holds a file of the list's folder.
        bool writing = false;
        for (int wait = 0; wait < 6000 && !writing; ++wait) {
            writing = HoldsFileIn(child, dir.path());
            if (!writing) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // A little later each round, so that kills land at different points of the write.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;
        ++kills;
        midWrite += writing ? 1 : 0;

        const std::string list = dir.read(kListName);
        EXPECT_TRUE(list == kOldList || list == a || list == b)
            << "round " << round << ": the list is cut short or mixed (" << list.size()
            << " bytes)";
        // Copies left by killed saves are never taken for the list.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename() != kListName) {
                std::filesystem::remove(entry.path());
            }
        }
    }
    EXPECT_EQ(kills, 5);
    EXPECT_GT(midWrite, 0) << "no kill came during a write";
}

}  // namespace
