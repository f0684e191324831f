#pragma once

#include <cstdint>
#include <string>

// Real quote site answers turned into faulty ones: tests fetch a page from the site on
// 127.0.0.1 and hand it, cut or altered, to a RawServer that plays the misbehaving server.
namespace testsupport {

// One plain exchange with 127.0.0.1:port: sends the request, returns every byte received until
// the server closes (empty when the connect fails).
std::string FetchRaw(std::uint16_t port, const std::string& request);

// The same response with every chunk-size line replaced by a size that does not match the data
// that follows it (alternately too small and too large).
std::string LieAboutChunkSizes(const std::string& response);

// The request a loader would make for path, in its form (bare line feeds).
std::string RequestFor(const std::string& path);

}  // namespace testsupport
