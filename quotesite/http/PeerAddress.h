#pragma once

#include <QByteArray>

#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <functional>

namespace quotesite {

// A client's address as the connection was accepted (an IPv4 address mapped into IPv6 as the
// IPv4 address itself): what the log names, and through its prefix what the caps per client
// count by.
struct PeerAddress {
    std::array<unsigned char, 16> bytes{};  // an IPv4 address in the first four
    bool v4 = true;

    static PeerAddress From(const sockaddr_storage& address);
    // "127.0.0.1", "::1"
    QByteArray text() const;
    // The network a client holds as one: its /24 for IPv4, its /64 for IPv6 (what one user or
    // one site is given), so that spreading over nearby addresses gains nothing.
    PeerAddress prefix() const;
    // That network as text: "192.0.2.0/24", "2001:db8:1:2::/64".
    QByteArray networkText() const;

    bool operator==(const PeerAddress& other) const = default;
};

struct PeerAddressHash {
    std::size_t operator()(const PeerAddress& peer) const noexcept;
};

}  // namespace quotesite
