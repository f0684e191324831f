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

}  // namespace quote
