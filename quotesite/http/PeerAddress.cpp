#include "quotesite/http/PeerAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace quotesite {

namespace {

constexpr std::size_t kV4Bytes = 4;
constexpr std::size_t kMappedV4Offset = 12;  // ::ffff:a.b.c.d
constexpr std::size_t kV4PrefixBytes = 3;    // a /24
constexpr std::size_t kV6PrefixBytes = 8;    // a /64

}  // namespace

PeerAddress PeerAddress::From(const sockaddr_storage& address) {
    PeerAddress peer;
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            // A dual-stack socket's IPv4 client: the same client as on an IPv4 socket.
            std::memcpy(peer.bytes.data(), &v6.sin6_addr.s6_addr[kMappedV4Offset], kV4Bytes);
            return peer;
        }
        std::memcpy(peer.bytes.data(), &v6.sin6_addr, sizeof v6.sin6_addr);
        peer.v4 = false;
    } else if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        std::memcpy(peer.bytes.data(), &v4.sin_addr, sizeof v4.sin_addr);
    }
    return peer;
}

QByteArray PeerAddress::text() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(v4 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text) == nullptr) {
        return "?";
    }
    return QByteArray(text);
}

PeerAddress PeerAddress::prefix() const {
    PeerAddress network = *this;
    const std::size_t kept = v4 ? kV4PrefixBytes : kV6PrefixBytes;
    std::fill(network.bytes.begin() + static_cast<std::ptrdiff_t>(kept), network.bytes.end(), 0);
    return network;
}

QByteArray PeerAddress::networkText() const {
    return prefix().text() + (v4 ? "/24" : "/64");
}

std::size_t PeerAddressHash::operator()(const PeerAddress& peer) const noexcept {
    const std::string_view raw(reinterpret_cast<const char*>(peer.bytes.data()), peer.bytes.size());
    return std::hash<std::string_view>{}(raw) ^ static_cast<std::size_t>(peer.v4);
}

}  // namespace quotesite
