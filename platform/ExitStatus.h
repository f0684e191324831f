#pragma once

#include <string_view>

// The exit statuses of Ticklane, quotesite and the uninstaller: one list, so that a status means
// the same in every program and the manual pages can name each once.
namespace platform {

enum class ExitStatus : int {
    Success = 0,     // the work was done (or the window closed)
    Failure = 1,     // the work could not be done: no connection, no site, no display, a
                     // portfolio or folder not usable; also every end of the uninstaller on its
                     // own, which has always given 1
    Misuse = 2,      // an unknown option, a bad value, or a named input file not readable
    AlertFired = 3,  // --print --alerts: at least one rule fired
};

constexpr int ToInt(ExitStatus status) {
    return static_cast<int>(status);
}

constexpr std::string_view to_string(ExitStatus status) {
    switch (status) {
        case ExitStatus::Success:
            return "success";
        case ExitStatus::Failure:
            return "failure";
        case ExitStatus::Misuse:
            return "misuse";
        case ExitStatus::AlertFired:
            return "alert fired";
    }
    return "unknown";
}

}  // namespace platform
