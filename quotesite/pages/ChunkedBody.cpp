#include "quotesite/pages/ChunkedBody.h"

#include "quotesite/SiteConstants.h"

#include <algorithm>

namespace quotesite {

namespace {

constexpr qsizetype kSizeLineBytes = 8;  // up to four hex digits and two CRLF pairs
constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(QByteArray& out, qsizetype value) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = kHexDigits[value & 0xf];
        value >>= 4;
    } while (value != 0);
    while (count > 0) {
        out.append(digits[--count]);
    }
}

}  // namespace

qsizetype NextChunkSize(qsizetype remaining) {
    if (remaining >= kLargeChunkMin) {
        return std::min(remaining, kLargeChunkMax);
    }
    if (remaining >= kMediumChunkMin) {
        return std::min(remaining, kMediumChunkMax);
    }
    if (remaining >= kSmallChunkMin) {
        return std::min(remaining, kSmallChunkMax);
    }
    return std::min(remaining, kTinyChunkMax);
}

QByteArray EncodeChunked(const QByteArray& body) {
    QByteArray out;
    out.reserve(body.size() + (body.size() / kLargeChunkMin + 16) * kSizeLineBytes);
    qsizetype offset = 0;
    while (offset < body.size()) {
        const qsizetype size = NextChunkSize(body.size() - offset);
        AppendHex(out, size);
        out.append("\r\n");
        out.append(body.constData() + offset, size);
        out.append("\r\n");
        offset += size;
    }
    out.append("0\r\n\r\n");
    return out;
}

}  // namespace quotesite
