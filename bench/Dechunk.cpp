/*
 * Splits a raw HTTP response at its first blank line and turns what follows into the plain body.
 * The header lines decide the path: without a chunked transfer coding the rest is copied as it
 * stands, otherwise chunks are joined until one of size zero or the end of the data. A response
 * cut short inside a chunk still counts as decoded.
 */
#include "bench/Dechunk.h"

#include <cctype>
#include <cstddef>

namespace bench {

namespace {

bool HeadersSayChunked(std::string_view headers) {
    constexpr std::string_view kName = "transfer-encoding:";
    for (std::size_t start = 0; start < headers.size();) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos) {
            end = headers.size();
        }
        const std::string_view line = headers.substr(start, end - start);
        if (line.size() >= kName.size()) {
            bool same = true;
            for (std::size_t i = 0; i < kName.size() && same; ++i) {
                // kName is in lower case, so lowering only the header's side makes the comparison
                // ignore case.
                same = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
            }
            if (same && line.find("chunked") != std::string_view::npos) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool DecodeResponseBody(std::string_view response, std::string& body) {
    body.clear();
    std::size_t headerEnd = response.find("\r\n\r\n");
    // Without a CRLF blank line this sum wraps round, but it is replaced below before use.
    std::size_t bodyStart = headerEnd + 4;
    if (headerEnd == std::string_view::npos) {
        headerEnd = response.find("\n\n");
        if (headerEnd == std::string_view::npos) {
            return false;
        }
        bodyStart = headerEnd + 2;
    }
    if (!HeadersSayChunked(response.substr(0, headerEnd))) {
        body.assign(response.substr(bodyStart));
        return true;
    }
    std::size_t at = bodyStart;
    while (at < response.size()) {
        std::size_t size = 0;
        int digits = 0;
        // Stops at the first character that is not a hex digit: 1a gives 1 * 16 + 10 = 26.
        for (int v; at < response.size() && (v = HexValue(response[at])) >= 0; ++at, ++digits) {
            size = size * 16 + static_cast<std::size_t>(v);
        }
        if (digits == 0) {
            return false;
        }
        const std::size_t lineEnd = response.find('\n', at);  // skips chunk extensions too
        if (lineEnd == std::string_view::npos) {
            return false;
        }
        at = lineEnd + 1;
        if (size == 0) {
            return true;
        }
        // at is at most response.size() here, so the subtraction cannot wrap.
        if (size > response.size() - at) {
            size = response.size() - at;  // a page cut short keeps what arrived
        }
        body.append(response.substr(at, size));
        at += size;
        // The line end after the data is not part of the chunk; CRLF and a bare newline are both
        // accepted.
        if (at < response.size() && response[at] == '\r') {
            ++at;
        }
        if (at < response.size() && response[at] == '\n') {
            ++at;
        }
    }
    // The data ended without a zero-size chunk; the chunks read so far are kept.
    return true;
}

}  // namespace bench
