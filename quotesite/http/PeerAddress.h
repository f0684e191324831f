#pragma once

#include <QByteArray>

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <functional>

namespace quotesite {

// A client's address as the connection was accepted: what the caps per client count by, and
// what the log names.
struct PeerAddress {
    std::array<unsigned char, 16> bytes{};  // an IPv4 address in the first four
    bool v4 = true;

    static PeerAddress From(const sockaddr_storage& address);
    // "127.0.0.1", "::1"
    QByteArray text() const;

    bool operator==(const PeerAddress& other) const = default;
};

struct PeerAddressHash {
    std::size_t operator()(const PeerAddress& peer) const noexcept;
};

}  // namespace quotesite
