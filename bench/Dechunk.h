#pragma once

#include <string>
#include <string_view>

// The body of a raw HTTP response: the bytes after the header block, decoded from the chunked
// transfer coding when the headers ask for it. What an ordinary HTTP client hands an HTML parser.
namespace bench {

// Writes the body into body (cleared first). False when the header block never ends or a chunk
// size line is malformed.
bool DecodeResponseBody(std::string_view response, std::string& body);

}  // namespace bench
