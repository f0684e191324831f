#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Files of one entry a line, with "#" comments (the alert rules, the holdings lots): their lines
// and their words.
namespace quote {

// Calls `entry` for each line that holds more than a comment and blanks, with the line less its
// comment and its number (from 1).
void ForEachEntryLine(std::string_view text,
                      const std::function<void(std::string_view line, int number)>& entry);

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> EntryWords(std::string_view line);

// A word of a line in double quotes, as the messages about a bad line show it.
std::string QuotedWord(std::string_view word);

// ASCII letters in upper case, as symbols are compared.
std::string AsciiUpper(std::string_view text);

}  // namespace quote
