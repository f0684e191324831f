#pragma once

#include <cstdint>
#include <string>

#include "support/RawServer.h"

// A stand-in for an office proxy on 127.0.0.1: it forwards each request to the quote site, takes
// the site's answer apart, and sends the same page on framed its own way, as proxies do (or, for
// the broken framings, as a faulty one would). With holdOpenMs it keeps each connection open
// after the answer, as a proxy that keeps connections alive does.
namespace testsupport {

enum class Reframing {
    TinyChunks,         // chunks of 1 to 7 bytes in turn
    HundredByteChunks,  // 0x64 bytes a chunk
    Chunks0x200,        // 512 bytes a chunk
    Chunks0x3e8,        // 1000 bytes a chunk
    ChunkExtensions,    // every size line in upper-case hex with leading zeros and extensions
    Trailers,           // trailer fields after the last chunk, bare line feeds in the framing
    OneChunk,
    ContentLength,
    UntilClose,  // no length and no chunks: the body ends when the proxy closes
    // Broken framings: never a page.
    SizeLinesLie,          // a size line that does not match its data
    CutInsideAChunk,       // the connection ends halfway through a chunk
    NoLastChunk,           // the chunks end without the last chunk
    ContentLengthTooLong,  // more announced than sent
    NotHexSize,            // a size line that is no number
    GzipCoding,            // a transfer coding no quote reader decodes
    NotFound,              // a 404 with a page-like body
};

const char* ReframingName(Reframing reframing);
bool IsBroken(Reframing reframing);

// The page body of an answer in the chunked coding or with a length, decoded strictly; false when
// the answer is neither well formed.
bool DecodeSiteAnswer(const std::string& answer, std::string& head, std::string& body);

// The answer of the site, framed anew.
std::string Reframe(const std::string& siteAnswer, Reframing reframing, bool keepAlive);

class RechunkingProxy {
  public:
    RechunkingProxy(std::uint16_t sitePort, Reframing reframing, int holdOpenMs = 0);
    std::uint16_t port() const { return server_.port(); }
    int connections() const { return server_.connections(); }
    int clientHangUps() const { return server_.clientHangUps(); }

  private:
    RawServer server_;
};

}  // namespace testsupport
