#pragma once

#include "app/Options.h"

// The window half of Ticklane lives in a library of its own, loaded only to open the window, so
// that a listing (--print) starts without the widget and display libraries.
namespace app {

inline constexpr char kWindowLibraryName[] = "libticklane_window.so";
// The library's folder: beside the program (a folder install), or its private folder (the
// Debian package).
inline constexpr const char* kWindowLibraryFolders[] = {"", "private/"};
inline constexpr char kWindowEntryName[] = "TicklaneRunWindow";

// Runs the window until it closes; returns the program's exit status.
using WindowEntry = int (*)(int argc, char** argv, const Options& options);

}  // namespace app

extern "C" int TicklaneRunWindow(int argc, char** argv, const app::Options& options);
