#pragma once

// The files the uninstaller deletes by name, in its order, whatever the install's manifest says.
#include <string>
#include <vector>

namespace testsupport {

inline const std::vector<std::string> kFixedList = {
    "ReadMe.txt",
    "libticklane_quote.so.1",
    "libticklane_platform.so.1",
    "Install Notes.txt",
    "Ticklane",
    "Software License Agreement.txt",
};

}  // namespace testsupport
