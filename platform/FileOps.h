#pragma once

#include <string>

namespace platform {

// Deletes one file by name (relative names resolve against the current folder). Fails, with
// the reason in *error when given, for a missing file, a folder of that name, or no permission.
bool DeleteFile(const std::string& name, std::string* error = nullptr);

// Pauses the calling thread.
void SleepMs(int milliseconds);

}  // namespace platform
