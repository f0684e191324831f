#pragma once

#include <array>

// The files that installing Ticklane lays down beside the uninstaller, deleted by plain name
// from the current folder in this order. Nothing else is ever deleted: not the uninstaller,
// not portfolios or capture files, not the quote site.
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

}  // namespace uninstall
