#include "platform/FileOps.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace platform {

bool DeleteFile(const std::string& name, std::string* error) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(name, ec);
    if (ec || !std::filesystem::exists(status)) {
        if (error) {
            *error = "no such file";
        }
        return false;
    }
    // Removing an empty folder would succeed; a file deletion must not.
    if (std::filesystem::is_directory(status)) {
        if (error) {
            *error = "is a folder";
        }
        return false;
    }
    if (!std::filesystem::remove(name, ec) || ec) {
        if (error) {
            *error = ec ? ec.message() : "not removed";
        }
        return false;
    }
    return true;
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
