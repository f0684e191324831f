#pragma once

#include <cstdlib>

// Ticklane's program library, as the launcher (app/main.cpp) loads it: its file, found through
// the launcher's run path, and its entry, which takes the launcher's command line.
namespace app {

inline constexpr char kProgramName[] = "Ticklane";

inline constexpr const char* kProgramLibraryFile = "libticklane_program.so.1";
inline constexpr const char* kProgramEntryName = "TicklaneProgramMain";
using ProgramEntry = int (*)(int argc, char** argv);

// The window program's file, beside the launcher's.
inline constexpr const char* kWindowProgramName = "ticklane-window";

// Whether a window can open: a display, or a platform named for Qt.
inline bool HasDisplay() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace app

extern "C" __attribute__((visibility("default"))) int TicklaneProgramMain(int argc, char** argv);
