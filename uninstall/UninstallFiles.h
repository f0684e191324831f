#pragma once

#include <array>

// The files that installing Ticklane lays down beside the uninstaller, deleted by plain name
// from the current folder in this order. After them come the other files that the install
// manifest lists and that are still as installed, then the manifest, then the uninstaller.
// Portfolios, capture files and settings are never deleted.
namespace uninstall {

inline constexpr const char* kReadMeFile = "ReadMe.txt";
// The two runtime libraries that ship beside the program (names as the build links them).
inline constexpr const char* kQuoteLibraryFile = "libticklane_quote.so.1";
inline constexpr const char* kPlatformLibraryFile = "libticklane_platform.so.1";
inline constexpr const char* kInstallNotesFile = "Install Notes.txt";
inline constexpr const char* kProgramFile = "Ticklane";
inline constexpr const char* kLicenceFile = "Software License Agreement.txt";

inline constexpr std::array<const char*, 6> kInstalledFiles = {
    kReadMeFile,       kQuoteLibraryFile, kPlatformLibraryFile,
    kInstallNotesFile, kProgramFile,      kLicenceFile,
};

// Written by the install beside the program: "<sha256>  <path>" per file it laid down.
inline constexpr const char* kManifestFile = "install.manifest";
inline constexpr const char* kUninstallerFile = "uninstall";

// Where the install puts the desktop entry and the icon, below a data folder; the only places
// outside the install folder that a manifest entry may name.
inline constexpr std::array<const char*, 2> kDataFolderPlaces = {
    "applications/ticklane.desktop",
    "icons/hicolor/scalable/apps/ticklane.svg",
};

}  // namespace uninstall
