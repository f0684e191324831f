#pragma once

// The ASCII character classes the readers of rows and figures share: plain comparisons, not the
// C library's locale-dependent tables.
namespace quote {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace quote
