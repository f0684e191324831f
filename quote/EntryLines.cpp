#include "quote/EntryLines.h"

#include <algorithm>
#include <cctype>

namespace quote {
namespace {

constexpr char kCommentMark = '#';
constexpr std::string_view kBlanks = " \t\r";

}  // namespace

void ForEachEntryLine(std::string_view text,
                      const std::function<void(std::string_view line, int number)>& entry) {
    int number = 0;
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        ++number;
        at = end + 1;
        if (const size_t comment = line.find(kCommentMark); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        if (line.find_first_not_of(kBlanks) != std::string_view::npos) {
            entry(line, number);
        }
    }
}

std::vector<std::string_view> EntryWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(kBlanks, at);
        if (start == std::string_view::npos) {
            break;
        }
        const size_t end = std::min(line.find_first_of(kBlanks, start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

std::string QuotedWord(std::string_view word) {
    // Built piece by piece: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string(word).
    std::string quoted;
    quoted.reserve(word.size() + 2);
    quoted.push_back('"');
    quoted.append(word);
    quoted.push_back('"');
    return quoted;
}

std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

}  // namespace quote
