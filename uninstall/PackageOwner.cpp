/*
 * Decides whether a program file belongs to the package manager by comparing canonical paths.
 * InstalledByPackageManager resolves the program file and the uninstaller, tests them first
 * against the package's own folder and then against the lines of the matching dpkg lists; one
 * match is enough. ThisInstallIsThePackageManagers feeds it the current folder, the running
 * executable and the folder held in DatabaseFolder, which SetPackageDatabaseFolder replaces for
 * the whole process.
 */
#include "uninstall/PackageOwner.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "uninstall/UninstallFiles.h"

namespace uninstall {

namespace {

namespace fs = std::filesystem;

constexpr const char* kPackageName = "ticklane";

std::string& DatabaseFolder() {
    static std::string folder = kPackageDatabaseFolder;
    return folder;
}

// An empty result means the path could not be resolved, for instance because it does not exist.
fs::path Canonical(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    return ec ? fs::path() : canonical;
}

// dpkg's file lists of the package: "ticklane.list", or "ticklane:<arch>.list".
std::vector<fs::path> PackageLists(const std::string& databaseFolder) {
    std::vector<fs::path> lists;
    std::error_code ec;
    // An unreadable folder sets ec and yields no lists instead of throwing.
    for (fs::directory_iterator it(databaseFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // "ticklane:amd64.list" matches, "ticklane-extra.list" does not: the colon must follow the
        // name directly.
        if (name == std::string(kPackageName) + ".list" ||
            (name.starts_with(std::string(kPackageName) + ":") && name.ends_with(".list"))) {
            lists.push_back(it->path());
        }
    }
    return lists;
}

bool ListNames(const fs::path& list, const std::vector<fs::path>& files) {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        const fs::path listed = Canonical(line);
        for (const fs::path& file : files) {
            if (!listed.empty() && listed == file) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool InstalledByPackageManager(const std::string& folder, const std::string& self,
                               const std::string& databaseFolder) {
    std::vector<fs::path> files;
    for (const fs::path& candidate : {fs::path(folder) / kProgramFile, fs::path(self)}) {
        if (const fs::path canonical = Canonical(candidate); !canonical.empty()) {
            files.push_back(canonical);
        }
    }
    const fs::path packageFolder = Canonical(kPackageProgramFolder);
    for (const fs::path& file : files) {
        std::error_code ec;
        // /usr/lib/ticklane/Ticklane counts unless install.manifest lies beside it; a file in a
        // subfolder does not pass this test.
        if (!packageFolder.empty() && file.parent_path() == packageFolder &&
            !fs::exists(packageFolder / kManifestFile, ec)) {
            return true;
        }
    }
    for (const fs::path& list : PackageLists(databaseFolder)) {
        if (ListNames(list, files)) {
            return true;
        }
    }
    return false;
}

bool ThisInstallIsThePackageManagers() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    // This call resets ec, so the check below concerns only the executable's path; an empty one is
    // dropped when the candidates are resolved.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return InstalledByPackageManager(here.string(), ec ? std::string() : self.string(),
                                     DatabaseFolder());
}

void SetPackageDatabaseFolder(const std::string& folder) {
    DatabaseFolder() = folder;
}

}  // namespace uninstall
