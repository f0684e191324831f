#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileOps.h"

// The portfolio list editor's view of a file, without widgets: the lines it shows of the bytes
// on disk, the bytes it saves of its text, and the safe save itself.
namespace quote {

// The text the editor shows of a file: every line exactly as it is, blanks, empty lines and
// long lines included, with "\r\n" line breaks as "\n". Saving that text gives back the file
// (a last line without a break gets one), so a save drops no line the user did not delete.
std::string EditorText(std::string_view bytes);

// The bytes a save writes of the editor's text: every line followed by a line feed.
std::string ListFileBytes(std::string_view text);

// Saves the list by way of a temporary file in its own folder renamed over it, so a failed
// save leaves the list on disk as it was.
platform::Status SaveListSafely(const std::string& path, std::string_view text);

// A line of the editor's text that a load would not take as the user means it.
struct PortfolioLineMark {
    int line = 0;  // 1-based
    std::string message;
};

// The marks of a list's text: an empty line with lines of text after it (the first one ends
// the list, and the lines after it are not loaded), and a line with blanks before its symbol
// (the blanks go with it, so it is not found).
std::vector<PortfolioLineMark> MarkPortfolioLines(std::string_view text);

}  // namespace quote
