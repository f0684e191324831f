#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace platform {

// Deletes one file by name (relative names resolve against the current folder). Fails, with
// the reason, for a missing file, a folder of that name, or no permission.
Status DeleteFile(const std::string& name);

// The whole content of a file; fails with the system's reason when it cannot be opened or read.
Result<std::string> ReadWholeFile(const std::string& path);

// Writes bytes to path by way of a temporary file in the same folder, flushed to disk and then
// renamed over path, so that a failure at any step leaves the old file as it was. The file
// keeps the permissions of the one it replaces. Fails with the reason.
Status SaveFileSafely(const std::string& path, std::string_view bytes);

// Owns one open C stream and closes it once, on every path.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Pauses the calling thread.
void SleepMs(int milliseconds);

}  // namespace platform
