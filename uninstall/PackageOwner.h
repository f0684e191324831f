#pragma once

#include <string>

// Whether Ticklane here was installed by the package manager, whose files only it may remove.
namespace uninstall {

// Where dpkg keeps the file lists of installed packages.
inline constexpr const char* kPackageDatabaseFolder = "/var/lib/dpkg/info";
// The folder the Debian package lays the program in.
inline constexpr const char* kPackageProgramFolder = "/usr/lib/ticklane";

// True when the program file of `folder` (or the uninstaller at `self`) is one the package
// manager owns: dpkg's list of the ticklane package in databaseFolder names it, or it lies in the
// package's own program folder, which a folder install never uses (it writes an install
// manifest there). Links are followed before comparing.
bool InstalledByPackageManager(const std::string& folder, const std::string& self,
                               const std::string& databaseFolder = kPackageDatabaseFolder);

// The same for the current folder and this process's own program file.
bool ThisInstallIsThePackageManagers();

// For tests: the file list folder ThisInstallIsThePackageManagers reads from now on.
void SetPackageDatabaseFolder(const std::string& folder);

}  // namespace uninstall
