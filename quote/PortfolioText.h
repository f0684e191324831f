#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileOps.h"

// The portfolio list editor's view of a file, without widgets: the lines it shows of the bytes
// on disk, the bytes it saves of its text, and the safe save itself.
namespace quote {

// The lines the editor shows: the file read in pieces of at most kPortfolioReadChunk
// characters (a longer line comes as several pieces); a piece that is empty or starts with a
// blank is left out; the line break goes ("\r\n" too), and with it one blank directly before it.
std::vector<std::string> EditorLines(std::string_view bytes);

// The bytes a save writes of the editor's text: every line followed by a line feed.
std::string ListFileBytes(std::string_view text);

// Saves the list by way of a temporary file in its own folder renamed over it, so a failed
// save leaves the list on disk as it was.
platform::Status SaveListSafely(const std::string& path, std::string_view text);

}  // namespace quote
