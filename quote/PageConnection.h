#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/SocketLayer.h"

// The HTTP exchange that fetches one quote page: one connection, one GET with bare line feeds,
// read until the server closes, no header parsing. Shared by both loaders.
namespace quote {

inline constexpr int kPageBufferSize = 81920;  // most bytes kept per page
inline constexpr int kMinPageLength = 1200;    // fewer is a short page
inline constexpr int kRequestBufferSize = 1024;
inline constexpr int kShortPageAttempts = 3;  // a batch is fetched at most this often
inline constexpr int kScheduledRestartBatches[] = {10, 15, 20, 25, 30, 35, 40};

// Waits of one exchange. Tests shorten them; the program uses the defaults.
struct ExchangeTiming {
    int connectTimeoutMs = 10000;     // one connect attempt gives up after this
    int receiveIdleMs = 15000;        // a receive that gets nothing for this long ends the page
    int retryWaitMs = 1500;           // before the second connect attempt
    int shortPageRetryWaitMs = 1500;  // before a short page's batch is fetched again
};

enum class FetchOutcome { Page, ShortPage, FailedConnection };

// The page buffer of one load, allocated once when the load starts.
struct PageBuffer {
    char* bytes = nullptr;
    int length = 0;  // PageLength: bytes received by the current exchange
};

// Resolves the host to an IPv4 socket address; false (address all zero) when it cannot.
bool ResolveHost(const std::string& host, std::uint16_t port, platform::SocketAddress& address);

// The value of the Host line: the host name, with ":port" when the port is not 80.
std::string HostLine(const std::string& host, std::uint16_t port);

// One exchange for one request path. onSent runs once the request has been sent, before the
// first receive (the delayed loader shows "Getting quotes..." there in batch 0). The caller holds
// the socket layer (a loader restarts it after a short page); page.length tells an empty short
// page (nothing arrived) from one cut short. A raised stop cuts the connect, the pause between the
// attempts and the receive at once.
FetchOutcome FetchQuotePage(const platform::SocketAddress& address, const std::string& hostLine,
                            const std::string& path, PageBuffer& page,
                            const ExchangeTiming& timing = {},
                            const std::function<void()>& onSent = {},
                            const platform::StopSignal* stop = nullptr);

}  // namespace quote
