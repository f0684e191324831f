#include "support/RechunkingProxy.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "support/FaultSite.h"

namespace testsupport {
namespace {

constexpr std::size_t kTinyChunkSizes[] = {1, 2, 3, 4, 5, 6, 7};

std::string Hex(std::size_t value, bool upper = false) {
    std::ostringstream out;
    if (upper) {
        out << std::uppercase;
    }
    out << std::hex << value;
    return out.str();
}

// The upstream head less its framing and connection lines, each line ended by CR LF.
std::string HeadWithoutFraming(const std::string& head) {
    std::string kept;
    std::istringstream lines(head);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (line.empty() || lower.starts_with("transfer-encoding:") ||
            lower.starts_with("content-length:") || lower.starts_with("connection:")) {
            continue;
        }
        kept += line + "\r\n";
    }
    return kept;
}

std::string Chunked(const std::string& body, const std::vector<std::size_t>& sizes,
                    const char* lineEnd = "\r\n", bool extensions = false) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t i = 0; at < body.size(); ++i) {
        const std::size_t size = std::min(sizes[i % sizes.size()], body.size() - at);
        out += extensions ? "000" + Hex(size, true) + " ;quote=\"a;b\";flag" : Hex(size);
        out += lineEnd;
        out += body.substr(at, size);
        out += lineEnd;
        at += size;
    }
    return out;
}

}  // namespace

const char* ReframingName(Reframing reframing) {
    switch (reframing) {
        case Reframing::TinyChunks:
            return "TinyChunks";
        case Reframing::HundredByteChunks:
            return "HundredByteChunks";
        case Reframing::Chunks0x200:
            return "Chunks0x200";
        case Reframing::Chunks0x3e8:
            return "Chunks0x3e8";
        case Reframing::ChunkExtensions:
            return "ChunkExtensions";
        case Reframing::Trailers:
            return "Trailers";
        case Reframing::OneChunk:
            return "OneChunk";
        case Reframing::ContentLength:
            return "ContentLength";
        case Reframing::UntilClose:
            return "UntilClose";
        case Reframing::SizeLinesLie:
            return "SizeLinesLie";
        case Reframing::CutInsideAChunk:
            return "CutInsideAChunk";
        case Reframing::NoLastChunk:
            return "NoLastChunk";
        case Reframing::ContentLengthTooLong:
            return "ContentLengthTooLong";
        case Reframing::NotHexSize:
            return "NotHexSize";
        case Reframing::GzipCoding:
            return "GzipCoding";
        case Reframing::NotFound:
            return "NotFound";
    }
    return "?";
}

bool IsBroken(Reframing reframing) {
    return reframing >= Reframing::SizeLinesLie;
}

bool DecodeSiteAnswer(const std::string& answer, std::string& head, std::string& body) {
    const std::size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return false;
    }
    head = answer.substr(0, headEnd + 2);
    body.clear();
    const std::string lowerHead = [&] {
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower;
    }();
    std::size_t at = headEnd + 4;
    if (lowerHead.find("\r\ntransfer-encoding: chunked\r\n") == std::string::npos) {
        body = answer.substr(at);
        return true;
    }
    for (;;) {
        const std::size_t lineEnd = answer.find("\r\n", at);
        if (lineEnd == std::string::npos) {
            return false;
        }
        char* end = nullptr;
        const std::string sizeText = answer.substr(at, lineEnd - at);
        const unsigned long size = std::strtoul(sizeText.c_str(), &end, 16);
        if (sizeText.empty() || *end != '\0') {
            return false;
        }
        at = lineEnd + 2;
        if (size == 0) {
            return answer.compare(at, std::string::npos, "\r\n") == 0;
        }
        if (at + size + 2 > answer.size() || answer.compare(at + size, 2, "\r\n") != 0) {
            return false;
        }
        body += answer.substr(at, size);
        at += size + 2;
    }
}

std::string Reframe(const std::string& siteAnswer, Reframing reframing, bool keepAlive) {
    std::string head;
    std::string body;
    if (!DecodeSiteAnswer(siteAnswer, head, body)) {
        return siteAnswer;
    }
    std::string out = HeadWithoutFraming(head) + "Via: 1.1 stand-in-proxy\r\n" +
                      (keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
    if (reframing == Reframing::NotFound) {
        out.replace(out.find(' ') + 1, 6, "404 Not Found");
        reframing = Reframing::ContentLength;
    }
    const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
    const std::size_t half = body.size() / 2;
    switch (reframing) {
        case Reframing::TinyChunks:
            return out + chunked +
                   Chunked(body, {std::begin(kTinyChunkSizes), std::end(kTinyChunkSizes)}) +
                   "0\r\n\r\n";
        case Reframing::HundredByteChunks:
            return out + chunked + Chunked(body, {100}) + "0\r\n\r\n";
        case Reframing::Chunks0x200:
            return out + chunked + Chunked(body, {0x200}) + "0\r\n\r\n";
        case Reframing::Chunks0x3e8:
            return out + chunked + Chunked(body, {0x3e8}) + "0\r\n\r\n";
        case Reframing::ChunkExtensions:
            return out + chunked + Chunked(body, {0x1a3, 17}, "\r\n", true) + "0;last\r\n\r\n";
        case Reframing::Trailers:
            return out + "Trailer: X-Checked\r\n" + chunked + Chunked(body, {0x800}, "\n") +
                   "0\nX-Checked: yes\r\nX-Served-By: stand-in\n\r\n";
        case Reframing::OneChunk:
            return out + chunked + Chunked(body, {body.size()}) + "0\r\n\r\n";
        case Reframing::ContentLength:
            return out + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        case Reframing::UntilClose:
            return out + "\r\n" + body;
        case Reframing::SizeLinesLie:
            return out + chunked + Hex(half + 40) + "\r\n" + body.substr(0, half) + "\r\n" +
                   Hex(body.size() - half) + "\r\n" + body.substr(half) + "\r\n0\r\n\r\n";
        case Reframing::CutInsideAChunk:
            return out + chunked + Hex(body.size()) + "\r\n" + body.substr(0, half);
        case Reframing::NoLastChunk:
            return out + chunked + Chunked(body, {0x200});
        case Reframing::ContentLengthTooLong:
            return out + "Content-Length: " + std::to_string(body.size() + 500) + "\r\n\r\n" + body;
        case Reframing::NotHexSize:
            return out + chunked + "1g4\r\n" + body + "\r\n0\r\n\r\n";
        case Reframing::GzipCoding:
            return out + "Transfer-Encoding: gzip, chunked\r\n\r\n" + Chunked(body, {0x200}) +
                   "0\r\n\r\n";
        case Reframing::NotFound:
            break;
    }
    return siteAnswer;
}

RechunkingProxy::RechunkingProxy(std::uint16_t sitePort, Reframing reframing, int holdOpenMs)
    : server_([&] {
          RawServerOptions options;
          options.responder = [sitePort, reframing, holdOpenMs](int, const std::string& request) {
              RawReply reply{Reframe(FetchRaw(sitePort, request), reframing, holdOpenMs > 0)};
              // A body that runs until the close cannot be held open: it would never end.
              reply.stallMs = reframing == Reframing::UntilClose ? 0 : holdOpenMs;
              return reply;
          };
          return options;
      }()) {}

}  // namespace testsupport
