#include "quote/PageConnection.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/FileOps.h"

namespace quote {
namespace {

constexpr std::uint16_t kHttpPort = 80;

// A socket connected to the address, or none (already closed) when the connect failed.
platform::Socket Connect(const platform::SocketAddress& address, int timeoutMs,
                         const platform::StopSignal* stop) {
    platform::Socket socket(platform::OpenStreamSocket());
    if (platform::ConnectSocket(socket.Get(), address, timeoutMs, stop) != 0) {
        socket.Close();
    }
    return socket;
}

bool Stopped(const platform::StopSignal* stop) {
    return stop != nullptr && stop->Raised();
}

}  // namespace

bool ResolveHost(const std::string& host, std::uint16_t port, platform::SocketAddress& address) {
    address = platform::SocketAddress{};
    std::uint8_t found[4] = {0, 0, 0, 0};
    if (!platform::LookupHostIpv4(host, found)) {
        return false;
    }
    address.family = platform::kAddressFamilyInet;
    address.portNetworkOrder = htons(port);
    for (int i = 0; i < 4; ++i) {
        address.address[i] = found[i];
    }
    return true;
}

std::string HostLine(const std::string& host, std::uint16_t port) {
    if (port == kHttpPort) {
        return host;
    }
    std::string line = host;
    line += ':';
    line += std::to_string(port);
    return line;
}

std::string RequestText(const std::string& path, const std::string& hostLine) {
    std::string request;
    request.reserve(path.size() + hostLine.size() + 32);
    request += "GET ";
    request += path;
    request += " HTTP/1.1\r\nHost: ";
    request += hostLine;
    request += "\r\n\r\n";
    return request;
}

FetchOutcome FetchQuotePage(const platform::SocketAddress& address, const std::string& hostLine,
                            const std::string& path, PageBuffer& page, const ExchangeTiming& timing,
                            const std::function<void()>& onSent, const platform::StopSignal* stop) {
    page.length = 0;
    page.received = 0;
    page.status = 0;
    page.fault = FrameFault::None;
    platform::Socket socket = Connect(address, timing.connectTimeoutMs, stop);
    if (!socket.Valid() && !Stopped(stop)) {
        // A busy or restarting server often takes the second attempt.
        if (stop != nullptr) {
            stop->Sleep(timing.retryWaitMs);
        } else {
            platform::SleepMs(timing.retryWaitMs);
        }
        socket = Connect(address, timing.connectTimeoutMs, stop);
    }
    if (!socket.Valid()) {
        return FetchOutcome::FailedConnection;
    }

    const std::string request = RequestText(path, hostLine);
    platform::SendBytes(socket.Get(), request.data(), static_cast<long>(request.size()));
    if (onSent) {
        onSent();
    }

    // Read until the answer's framing says it is over: a server or proxy that keeps the
    // connection open afterwards costs nothing. The receive gap and the whole-page limit end a
    // server that stalls or trickles.
    PageFrameReader reader(page.bytes, kPageBufferSize);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timing.pageLimitMs);
    char received[kReceiveBytes];
    while (reader.State() == FrameState::Reading) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            reader.Abandoned();
            break;
        }
        const int wait = static_cast<int>(std::min<long long>(timing.receiveIdleMs, left));
        const long count =
            platform::ReceiveBytes(socket.Get(), received, sizeof received, wait, stop);
        if (count == 0) {
            reader.Closed();
        } else if (count < 0) {
            reader.Abandoned();
        } else {
            page.received += static_cast<int>(
                std::min<long>(count, std::numeric_limits<int>::max() - page.received));
            reader.Feed(received, static_cast<int>(count));
        }
    }
    socket.Close();

    page.length = reader.BodyLength();
    page.status = reader.Status();
    page.fault = reader.Fault();
    if (!reader.IsPage() || reader.Taken() < kMinPageLength) {
        return FetchOutcome::ShortPage;
    }
    return FetchOutcome::Page;
}

}  // namespace quote
