#include "quotesite/http/PeerAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string_view>

namespace quotesite {

PeerAddress PeerAddress::From(const sockaddr_storage& address) {
    PeerAddress peer;
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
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

std::size_t PeerAddressHash::operator()(const PeerAddress& peer) const noexcept {
    const std::string_view raw(reinterpret_cast<const char*>(peer.bytes.data()), peer.bytes.size());
    return std::hash<std::string_view>{}(raw) ^ static_cast<std::size_t>(peer.v4);
}

}  // namespace quotesite
