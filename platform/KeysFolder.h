#pragma once

#include <map>
#include <string>

#include "platform/Result.h"

// A folder only the user can read (mode 0700) with one file (mode 0600) per name, each holding
// one secret on one line: how a program of ours is handed secrets without a command line or an
// environment that other processes can read. Made in $XDG_RUNTIME_DIR when that is set (a
// memory file system of the user's own), else (or when that folder cannot take it) in the
// temporary folder; removed with its files by Remove(), or at the latest when its owner ends.
namespace platform {

class KeysFolder {
  public:
    // Names are lower-case letters and digits; a secret holds no line break. Fails with the
    // reason, which never holds a secret; nothing is left behind then.
    static Result<KeysFolder> Make(const std::map<std::string, std::string>& secrets);

    KeysFolder() = default;
    KeysFolder(KeysFolder&& other) noexcept;
    KeysFolder& operator=(KeysFolder&& other) noexcept;
    KeysFolder(const KeysFolder&) = delete;
    KeysFolder& operator=(const KeysFolder&) = delete;
    ~KeysFolder();

    // Empty once removed.
    const std::string& path() const { return path_; }
    // Removes the files and the folder; nothing to do once removed. Fails with the reason.
    Status Remove();

  private:
    explicit KeysFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace platform
