#pragma once

#include <string_view>

namespace platform {

// Locale-aware, case-insensitive comparison of two texts (en_US collation, punctuation not
// ignored): "^dji" < "ABC" == "abc" < "abd"; punctuation before digits before letters.
// Returns a negative number, 0 or a positive number. Safe to call from any thread.
int CompareTextIgnoreCase(std::string_view a, std::string_view b);

}  // namespace platform
