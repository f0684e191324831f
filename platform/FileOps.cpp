#include "platform/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

Status DeleteFile(const std::string& name) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(name, ec);
    if (ec || !std::filesystem::exists(status)) {
        return Status::Fail("no such file");
    }
    // Removing an empty folder would succeed; a file deletion must not.
    if (std::filesystem::is_directory(status)) {
        return Status::Fail("is a folder");
    }
    if (!std::filesystem::remove(name, ec) || ec) {
        return Status::Fail(ec ? ec.message() : "not removed");
    }
    return Succeeded();
}

Result<std::string> ReadWholeFile(const std::string& path) {
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Result<std::string>::Fail(std::strerror(errno != 0 ? errno : EIO));
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return Result<std::string>::Fail(std::strerror(errno != 0 ? errno : EIO));
    }
    return Result<std::string>::Ok(std::move(text));
}

Status SaveFileSafely(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Appended piece by piece: GCC 12 at -O3 warns of a false overlap in "x" + string&&.
    std::string name = ".";
    name.append(target.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / name).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return Status::Fail(std::strerror(errno));
    }
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return Status::Fail(std::strerror(error));
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fail(n < 0 ? errno : ENOSPC);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        return fail(errno);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Status::Fail(std::strerror(error));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Status::Fail(std::strerror(error));
    }
    return Succeeded();
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
