#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quote/PageConnection.h"
#include "quote/PageFraming.h"

// Real quote site answers turned into faulty ones: tests fetch a page from the site on
// 127.0.0.1 and hand it, cut or altered, to a RawServer that plays the misbehaving server.
namespace testsupport {

// One plain exchange with 127.0.0.1:port: sends the request, returns every byte received until
// the server closes (empty when the connect fails).
std::string FetchRaw(std::uint16_t port, const std::string& request);

// The same response with every chunk-size line replaced by a size that does not match the data
// that follows it (alternately too small and too large).
std::string LieAboutChunkSizes(const std::string& response);

// The request a loader would make for path, in its form.
std::string RequestFor(const std::string& path);

// The page body of a whole answer as the loaders read it (its framing decoded, at most a page
// buffer of it); empty when the answer is not a page.
inline std::string PageBodyOf(const std::string& answer) {
    std::vector<char> body(quote::kPageBufferSize);
    quote::PageFrameReader reader(body.data(), quote::kPageBufferSize);
    reader.Feed(answer.data(), static_cast<int>(answer.size()));
    reader.Closed();
    return reader.IsPage() ? std::string(body.data(), static_cast<std::size_t>(reader.BodyLength()))
                           : std::string();
}

}  // namespace testsupport
