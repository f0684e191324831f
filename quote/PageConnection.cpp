#include "quote/PageConnection.h"

#include <arpa/inet.h>

#include <cstdio>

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

FetchOutcome FetchQuotePage(const platform::SocketAddress& address, const std::string& hostLine,
                            const std::string& path, PageBuffer& page, const ExchangeTiming& timing,
                            const std::function<void()>& onSent, const platform::StopSignal* stop) {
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

    // Bare line feeds and the Host line only: the quote site accepts exactly this form.
    char request[kRequestBufferSize];
    const int length = std::snprintf(request, sizeof request, "GET %s HTTP/1.1\nHost: %s\n\n",
                                     path.c_str(), hostLine.c_str());
    if (length > 0 && length < static_cast<int>(sizeof request)) {
        platform::SendBytes(socket.Get(), request, length);
    } else {
        // Only a host name longer than any real one gets here.
        const std::string longRequest = "GET " + path + " HTTP/1.1\nHost: " + hostLine + "\n\n";
        platform::SendBytes(socket.Get(), longRequest.data(),
                            static_cast<long>(longRequest.size()));
    }
    if (onSent) {
        onSent();
    }

    // The end of the page is known only when the server closes; an idle server ends it too.
    page.length = 0;
    while (page.length < kPageBufferSize) {
        const long received =
            platform::ReceiveBytes(socket.Get(), page.bytes + page.length,
                                   kPageBufferSize - page.length, timing.receiveIdleMs, stop);
        if (received <= 0) {
            break;
        }
        page.length += static_cast<int>(received);
    }
    socket.Close();

    if (page.length < kMinPageLength) {
        return FetchOutcome::ShortPage;
    }
    return FetchOutcome::Page;
}

}  // namespace quote
