#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace testsupport {

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs) {
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void SpinEvents(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

std::vector<std::string> ProcessArguments(long long pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(file, argument, '\0');) {
        arguments.push_back(argument);
    }
    return arguments;
}

bool AnyFileHolds(const std::string& folder, const std::string& text) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ticklane-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? made : std::string();
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        std::error_code ec;
        // Tests may leave read-only folders behind; make them writable again first.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SmallTmpfs::SmallTmpfs(const std::string& folder) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    error_ = mounted_ ? "" : std::strerror(errno);
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

bool SmallTmpfs::MakeReadOnly() {
    return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
}

UnwritableFolder::UnwritableFolder(const std::string& folder) : folder_(folder) {
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0555);
        return;
    }
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(entry.path(), std::string(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>()));
    }
    tmpfs_ = std::make_unique<SmallTmpfs>(folder);
    if (!tmpfs_->mounted()) {
        failure_ = "running as root without permission to mount: " + tmpfs_->error();
        return;
    }
    for (const auto& [path, bytes] : files) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    if (!tmpfs_->MakeReadOnly()) {
        failure_ = std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
    }
}

UnwritableFolder::~UnwritableFolder() {
    tmpfs_.reset();
    ::chmod(folder_.c_str(), 0755);
}

namespace {

int CountFds(bool eventFds) {
    int count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code linkError;
        if (eventFds ||
            std::filesystem::read_symlink(it->path(), linkError) != "anon_inode:[eventfd]") {
            ++count;
        }
    }
    return count;
}

}  // namespace

int OpenFdCount() {
    return CountFds(true);
}

int OpenFdCountWithoutEventFds() {
    return CountFds(false);
}

}  // namespace testsupport
