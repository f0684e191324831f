#include "quote/PortfolioText.h"

#include "quote/PortfolioReader.h"

namespace quote {

std::vector<std::string> EditorLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = pos;
        bool broken = false;
        while (end < bytes.size() && end - pos < static_cast<std::size_t>(kPortfolioReadChunk)) {
            if (bytes[end++] == '\n') {
                broken = true;
                break;
            }
        }
        std::string_view piece = bytes.substr(pos, end - pos);
        pos = end;
        if (broken) {
            piece.remove_suffix(1);
            if (piece.ends_with('\r')) {
                piece.remove_suffix(1);
            }
        }
        if (piece.empty() || piece.starts_with(' ')) {
            continue;
        }
        if (broken && piece.ends_with(' ')) {
            piece.remove_suffix(1);
        }
        lines.emplace_back(piece);
    }
    return lines;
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
