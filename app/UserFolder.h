#pragma once

#include <string>

#include "platform/Result.h"

// The working folder of a Ticklane started from the applications menu: ~/.local/share/Ticklane
// (or $XDG_DATA_HOME/Ticklane), created on first use with a copy of the sample portfolio that
// ships beside the program. Portfolios and capture files live there, not in the install folder.
std::string UserFolderPath();

// A file named on the command line (a portfolio, an alerts file), as a path that still names
// the same file once the user folder is the working folder: a relative name is taken from
// typedIn, the folder the command was typed in. An empty or absolute name is returned as it is.
std::string FromFolderTypedIn(const std::string& name, const std::string& typedIn);

// Creates the folder if needed, copies sampleFolder/input.txt into it when it holds no
// input.txt yet, and makes it the current directory. Fails with the reason when it cannot.
platform::Status EnterUserFolder(const std::string& sampleFolder);
