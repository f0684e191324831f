#include "platform/KeysFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr const char* kFolderPattern = "ticklane-keys-XXXXXX";
constexpr mode_t kFileMode = 0600;
// What a one-line secret cannot hold.
constexpr std::string_view kNotInALine{"\r\n\0", 3};

bool IsKeyName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// Where the folder may go, best first: the user's runtime folder, then the temporary folder (for
// a session without a runtime folder, or with one that is gone or not writable).
std::vector<std::filesystem::path> FolderParents() {
    std::vector<std::filesystem::path> parents;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] != '\0') {
        parents.emplace_back(runtime);
    }
    std::error_code noTemp;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
    parents.push_back(noTemp ? std::filesystem::path("/tmp") : temp);
    return parents;
}

// Writes one new file of the folder; fails with the system's reason.
Status WriteKeyFile(const std::filesystem::path& file, const std::string& line) {
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        return Status::Fail(std::strerror(errno));
    }
    int error = ::fchmod(fd, kFileMode) == 0 ? 0 : errno;
    for (size_t written = 0; error == 0 && written < line.size();) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error == 0 ? Succeeded() : Status::Fail(std::strerror(error));
}

}  // namespace

Result<KeysFolder> KeysFolder::Make(const std::map<std::string, std::string>& secrets) {
    for (const auto& [name, secret] : secrets) {
        if (!IsKeyName(name)) {
            return Result<KeysFolder>::Fail("not a key name: " + name);
        }
        if (secret.empty() || secret.find_first_of(kNotInALine) != std::string::npos) {
            return Result<KeysFolder>::Fail("the key of " + name + " is empty or not one line");
        }
    }
    std::string pattern;
    std::string tried;
    for (const std::filesystem::path& parent : FolderParents()) {
        pattern = (parent / kFolderPattern).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            tried.clear();
            break;
        }
        tried.append(tried.empty() ? "" : ", ").append(parent.string()).append(": ");
        tried.append(std::strerror(errno));
    }
    if (!tried.empty()) {
        return Result<KeysFolder>::Fail("cannot make a keys folder (" + tried + ")");
    }
    // mkdtemp makes it 0700 whatever the umask; from here on it is removed on every way out.
    KeysFolder folder(pattern);
    for (const auto& [name, secret] : secrets) {
        if (Status written = WriteKeyFile(std::filesystem::path(pattern) / name, secret + "\n");
            !written) {
            std::string reason = "cannot write the key of " + name;
            reason.append(" into ").append(pattern).append(": ").append(written.error());
            return Result<KeysFolder>::Fail(std::move(reason));
        }
    }
    return Result<KeysFolder>::Ok(std::move(folder));
}

KeysFolder::KeysFolder(KeysFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

KeysFolder& KeysFolder::operator=(KeysFolder&& other) noexcept {
    if (this != &other) {
        static_cast<void>(Remove());
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

KeysFolder::~KeysFolder() {
    // An owner that cared about a failure has called Remove() itself.
    static_cast<void>(Remove());
}

Status KeysFolder::Remove() {
    if (path_.empty()) {
        return Succeeded();
    }
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) {
        return Status::Fail("cannot remove the keys folder " + path_ + ": " + error.message());
    }
    path_.clear();
    return Succeeded();
}

}  // namespace platform
