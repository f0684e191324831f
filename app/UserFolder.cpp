/*
 * Works out a per-user data folder from the environment, prepares it and makes it the process's
 * working directory. Entering it changes what relative names mean for the whole process. The
 * folder a command was typed in must therefore be read beforehand, to be joined onto such names.
 */
#include "app/UserFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "quote/PortfolioReader.h"

namespace fs = std::filesystem;

std::string UserFolderPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is passed over, and HOME decides.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return (fs::path(dataHome) / "Ticklane").string();
    }
    const char* home = std::getenv("HOME");
    return (fs::path(home != nullptr ? home : ".") / ".local" / "share" / "Ticklane").string();
}

std::string FromFolderTypedIn(const std::string& name, const std::string& typedIn) {
    if (name.empty() || name.front() == '/' || typedIn.empty()) {
        return name;
    }
    // With typedIn /home/u, ../a.txt becomes /home/a.txt, by text alone.
    return (fs::path(typedIn) / name).lexically_normal().string();
}

platform::Status EnterUserFolder(const std::string& sampleFolder) {
    const fs::path folder = UserFolderPath();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return platform::Status::Fail("cannot create " + folder.string() + ": " + ec.message());
    }
    const fs::path portfolio = folder / quote::kDefaultPortfolio;
    const fs::path sample = fs::path(sampleFolder) / quote::kDefaultPortfolio;
    if (!fs::exists(portfolio, ec) && fs::exists(sample, ec)) {
        fs::copy_file(sample, portfolio, ec);  // a missing sample only means no default list
    }
    // This call resets ec, so a failed copy above does not stop the start.
    fs::current_path(folder, ec);
    if (ec) {
        return platform::Status::Fail("cannot enter " + folder.string() + ": " + ec.message());
    }
    return platform::Succeeded();
}
