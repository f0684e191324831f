#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/SocketLayer.h"
#include "quote/PageFraming.h"

// The HTTP exchange that fetches one quote page: one connection, one GET, the answer read by its
// framing (quote/PageFraming.h) up to the end of its body. Shared by both loaders.
namespace quote {

inline constexpr int kPageBufferSize = 81920;  // most body bytes kept per page
inline constexpr int kMinPageLength = 1200;    // an answer of fewer bytes is a short page
inline constexpr int kReceiveBytes = 16384;    // asked of one receive
inline constexpr int kRequestBufferSize = 1024;
inline constexpr int kShortPageAttempts = 3;  // a batch is fetched at most this often
inline constexpr int kScheduledRestartBatches[] = {10, 15, 20, 25, 30, 35, 40};

// Waits of one exchange. Tests shorten them; the program uses the defaults.
struct ExchangeTiming {
    int connectTimeoutMs = 10000;     // one connect attempt gives up after this
    int receiveIdleMs = 15000;        // a receive that gets nothing for this long ends the page
    int retryWaitMs = 1500;           // before the second connect attempt
    int shortPageRetryWaitMs = 1500;  // before a short page's batch is fetched again
    int pageLimitMs = 30000;          // a whole answer, from the request sent to its last byte
};

enum class FetchOutcome { Page, ShortPage, FailedConnection };

// The page buffer of one load, allocated once when the load starts, and what the current
// exchange made of its answer.
struct PageBuffer {
    char* bytes = nullptr;
    int length = 0;    // PageLength: body bytes of the current exchange, decoded
    int received = 0;  // bytes of its answer (status line, headers and framing included)
    int status = 0;    // its HTTP status, 0 when none was read
    FrameFault fault = FrameFault::None;  // why its answer is not a page, when its frame broke
};

// Resolves the host to an IPv4 socket address; false (address all zero) when it cannot.
bool ResolveHost(const std::string& host, std::uint16_t port, platform::SocketAddress& address);

// The value of the Host line: the host name, with ":port" when the port is not 80.
std::string HostLine(const std::string& host, std::uint16_t port);

// One exchange in two halves, so that a loader can send the next batch's request and parse the
// page it has while the site writes the answer. Open makes the first connect attempt without
// waiting and sends the request when the connection is up already (on loopback it always is);
// Finish waits for what Open left (the connect, a second attempt after the retry wait, the send)
// and reads the answer into the page buffer, which Open leaves untouched. An exchange that ends
// unfinished closes its socket.
class PageExchange {
  public:
    // The request is the request line and the Host line, each ended by CR LF.
    void Open(const platform::SocketAddress& address, const std::string& hostLine,
              const std::string& path);
    bool IsOpen() const { return phase_ != Phase::Closed; }
    // As FetchQuotePage, for the exchange Open began; the exchange is closed after it.
    FetchOutcome Finish(PageBuffer& page, const ExchangeTiming& timing,
                        const std::function<void()>& onSent, const platform::StopSignal* stop);

  private:
    enum class Phase { Closed, Connecting, Failed, Sending, Sent };
    // A connect attempt begun and the request sent as far as the socket takes it at once.
    void Attempt();
    // Ends the connect and the send, with the second attempt when the first one fails; false
    // when no attempt connected.
    bool Connected(const ExchangeTiming& timing, const platform::StopSignal* stop);

    platform::SocketAddress address_;
    std::string request_;
    long sent_ = 0;                                 // bytes of the request the socket took
    std::chrono::steady_clock::time_point sentAt_;  // the whole-page limit counts from here
    platform::Socket socket_;
    Phase phase_ = Phase::Closed;
};

// One exchange for one request path. onSent runs once the request has been sent, before the
// first receive (the delayed loader shows "Getting quotes..." there in batch 0). A page is a
// whole 200 answer of at least kMinPageLength bytes: its body is in page.bytes. Any other status,
// a broken frame, or an answer cut short (by the server, the receive gap or the whole-page limit)
// is a short page. The caller holds the socket layer (a loader restarts it after a short page);
// page.received tells an empty short page (nothing arrived) from one cut short. A raised stop
// cuts the connect, the pause between the attempts and the receive at once.
FetchOutcome FetchQuotePage(const platform::SocketAddress& address, const std::string& hostLine,
                            const std::string& path, PageBuffer& page,
                            const ExchangeTiming& timing = {},
                            const std::function<void()>& onSent = {},
                            const platform::StopSignal* stop = nullptr);

}  // namespace quote
