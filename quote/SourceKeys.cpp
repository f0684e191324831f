#include "quote/SourceKeys.h"

#include <algorithm>

namespace quote {
namespace {

constexpr std::string_view kWholeChain = "live";
constexpr std::string_view kMask = "***";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool IsKeyedSource(std::string_view name) {
    return std::any_of(kKeyedSources.begin(), kKeyedSources.end(),
                       [name](const KeyedSource& source) { return name == source.name; });
}

platform::Result<std::string> CleanSourceKey(std::string_view typed) {
    while (!typed.empty() && IsBlank(typed.front())) {
        typed.remove_prefix(1);
    }
    while (!typed.empty() && IsBlank(typed.back())) {
        typed.remove_suffix(1);
    }
    if (typed.size() > kMaxSourceKeyChars) {
        return platform::Result<std::string>::Fail(
            "a key is at most " + std::to_string(kMaxSourceKeyChars) + " characters long");
    }
    const bool printable = std::all_of(typed.begin(), typed.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
    });
    if (!printable) {
        return platform::Result<std::string>::Fail(
            "a key holds only letters, digits and punctuation, without blanks");
    }
    return platform::Result<std::string>::Ok(std::string(typed));
}

bool SourceUsesKeys(std::string_view siteSource) {
    if (siteSource == kWholeChain) {
        return true;
    }
    size_t start = 0;
    while (start <= siteSource.size()) {
        const size_t comma = siteSource.find(',', start);
        const std::string_view name = siteSource.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (IsKeyedSource(name)) {
            return true;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return false;
}

std::string MaskKeys(std::string text, const SourceKeys& keys) {
    for (const auto& [name, key] : keys) {
        if (key.empty()) {
            continue;
        }
        for (size_t at = text.find(key); at != std::string::npos;
             at = text.find(key, at + kMask.size())) {
            text.replace(at, key.size(), kMask);
        }
    }
    return text;
}

}  // namespace quote
