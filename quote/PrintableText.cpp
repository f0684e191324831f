#include "quote/PrintableText.h"

namespace quote {
namespace {

constexpr char kControlStandIn = ' ';
constexpr char kBadByteStandIn = '?';

bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Bytes of the UTF-8 sequence that starts at `at`, 0 when it is not a valid one (overlong forms,
// surrogates and code points past U+10FFFF included).
int SequenceLength(std::string_view text, size_t at, unsigned& codePoint) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = 0;
    unsigned smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (at + static_cast<size_t>(length) > text.size()) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<size_t>(i)]);
        if (!Continuation(next)) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x20 || c == 0x7F) {
            out += kControlStandIn;
            ++at;
            continue;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++at;
            continue;
        }
        unsigned codePoint = 0;
        const int length = SequenceLength(text, at, codePoint);
        if (length == 0) {
            out += kBadByteStandIn;
            ++at;
            continue;
        }
        if (codePoint >= 0x80 && codePoint <= 0x9F) {
            out += kControlStandIn;  // a C1 control, such as the one-byte CSI
        } else {
            out.append(text.substr(at, static_cast<size_t>(length)));
        }
        at += static_cast<size_t>(length);
    }
    return out;
}

}  // namespace quote
