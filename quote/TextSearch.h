#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Word-at-a-time searches over page text: the parsers look for a few bytes in short, dense text
// many times per page, where a call into the C library costs more than the search itself.
namespace quote {

namespace textsearch {
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
inline constexpr bool kWordwise = std::endian::native == std::endian::little;

inline std::uint64_t Load(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}
// The lowest set bit marks the first zero byte exactly (borrows only mark bytes above it).
inline std::uint64_t ZeroBytes(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighs;
}
}  // namespace textsearch

// First position of `wanted` in text[from, to), -1 when there is none.
inline int FindChar(const char* text, int from, int to, char wanted) {
    using namespace textsearch;
    int i = from;
    if constexpr (kWordwise) {
        const std::uint64_t pattern = kOnes * static_cast<unsigned char>(wanted);
        for (; i + 8 <= to; i += 8) {
            const std::uint64_t hits = ZeroBytes(Load(text + i) ^ pattern);
            if (hits != 0) {
                return i + std::countr_zero(hits) / 8;
            }
        }
    }
    for (; i < to; ++i) {
        if (text[i] == wanted) {
            return i;
        }
    }
    return -1;
}

// First position in text[from, to) holding any byte of the set, -1 when there is none. For a
// few bytes that are each rare in the text.
template <std::size_t N>
inline int FindAnyChar(const char* text, int from, int to, const char (&wanted)[N]) {
    using namespace textsearch;
    int i = from;
    if constexpr (kWordwise) {
        for (; i + 8 <= to; i += 8) {
            const std::uint64_t word = Load(text + i);
            std::uint64_t hits = 0;
            for (std::size_t k = 0; k + 1 < N; ++k) {
                hits |= ZeroBytes(word ^ (kOnes * static_cast<unsigned char>(wanted[k])));
            }
            if (hits != 0) {
                return i + std::countr_zero(hits) / 8;
            }
        }
    }
    for (; i < to; ++i) {
        for (std::size_t k = 0; k + 1 < N; ++k) {
            if (text[i] == wanted[k]) {
                return i;
            }
        }
    }
    return -1;
}

// First position in text[from, to) that does not hold `skipped`; `to` when there is none.
inline int SkipChar(const char* text, int from, int to, char skipped) {
    using namespace textsearch;
    int i = from;
    if constexpr (kWordwise) {
        const std::uint64_t pattern = kOnes * static_cast<unsigned char>(skipped);
        for (; i + 8 <= to; i += 8) {
            const std::uint64_t differs = Load(text + i) ^ pattern;
            if (differs != 0) {
                return i + std::countr_zero(differs) / 8;
            }
        }
    }
    while (i < to && text[i] == skipped) {
        ++i;
    }
    return i;
}

}  // namespace quote
