#include "support/FaultSite.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

std::string FetchRaw(std::uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::string response;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n =
                ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            sent += static_cast<std::size_t>(n);
        }
        char chunk[8192];
        ssize_t n = 0;
        while ((n = ::recv(fd, chunk, sizeof(chunk), 0)) > 0) {
            response.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return response;
}

std::string LieAboutChunkSizes(const std::string& response) {
    const std::size_t headEnd = response.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return response;
    }
    std::string out = response.substr(0, headEnd + 4);
    std::size_t at = headEnd + 4;
    bool tooSmall = true;
    while (at < response.size()) {
        const std::size_t lineEnd = response.find("\r\n", at);
        if (lineEnd == std::string::npos) {
            out += response.substr(at);
            break;
        }
        const std::string sizeLine = response.substr(at, lineEnd - at);
        char* end = nullptr;
        const unsigned long size = std::strtoul(sizeLine.c_str(), &end, 16);
        at = lineEnd + 2;
        // A lie in both directions: "3" before 0x1ff bytes, "ffff" before 0x10 bytes.
        out += tooSmall ? "3" : "ffff";
        out += "\r\n";
        tooSmall = !tooSmall;
        const std::size_t take = std::min<std::size_t>(size + 2, response.size() - at);
        out += response.substr(at, take);
        at += take;
        if (size == 0) {
            out += response.substr(at);
            break;
        }
    }
    return out;
}

std::string RequestFor(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

}  // namespace testsupport
