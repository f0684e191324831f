#include "quote/PortfolioText.h"

namespace quote {

std::string EditorText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        if (bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') {
            continue;
        }
        text += bytes[pos];
    }
    return text;
}

std::string ListFileBytes(std::string_view text) {
    std::string bytes(text);
    if (!bytes.empty() && !bytes.ends_with('\n')) {
        bytes += '\n';
    }
    return bytes;
}

platform::Status SaveListSafely(const std::string& path, std::string_view text) {
    return platform::SaveFileSafely(path, ListFileBytes(text));
}

std::vector<PortfolioLineMark> MarkPortfolioLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    const auto hasText = [](std::string_view line) {
        return line.find_first_not_of(" \t\r") != std::string_view::npos;
    };
    // Lines with text after each line, counted from the end.
    std::vector<int> textAfter(lines.size() + 1, 0);
    for (size_t i = lines.size(); i > 0; --i) {
        textAfter[i - 1] = textAfter[i] + (hasText(lines[i - 1]) ? 1 : 0);
    }
    std::vector<PortfolioLineMark> marks;
    bool ended = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const int number = static_cast<int>(i) + 1;
        const int after = textAfter[i + 1];
        if ((line.empty() || line == "\r") && after > 0) {
            marks.push_back(
                {number, ended ? std::string("An empty line: the list has already ended above")
                               : "An empty line ends the list: the " + std::to_string(after) +
                                     (after == 1 ? " line below it is" : " lines below it are") +
                                     " not loaded"});
            ended = true;
        } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            marks.push_back({number, hasText(line)
                                         ? "Blanks before the symbol: they go with it, so it is "
                                           "not found"
                                         : "A line of blanks: it loads as a symbol not found"});
        }
    }
    return marks;
}

}  // namespace quote
