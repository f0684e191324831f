#include "quote/PageConnection.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/FileOps.h"

namespace quote {
namespace {

constexpr std::uint16_t kHttpPort = 80;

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

void PageExchange::Open(const platform::SocketAddress& address, const std::string& hostLine,
                        const std::string& path) {
    address_ = address;
    request_.clear();
    request_ += "GET ";
    request_ += path;
    request_ += " HTTP/1.1\r\nHost: ";
    request_ += hostLine;
    request_ += "\r\n\r\n";
    Attempt();
}

void PageExchange::Attempt() {
    sent_ = 0;
    socket_ = platform::Socket(platform::OpenStreamSocket());
    if (platform::BeginConnect(socket_.Get(), address_) < 0) {
        socket_.Close();
        phase_ = Phase::Failed;
        return;
    }
    const platform::SendNow now = platform::SendWithoutWaiting(socket_.Get(), request_.data(),
                                                               static_cast<long>(request_.size()));
    switch (now.state) {
        case platform::SendNow::State::Taken:
            sent_ = now.sent;
            phase_ = sent_ == static_cast<long>(request_.size()) ? Phase::Sent : Phase::Sending;
            break;
        case platform::SendNow::State::Connecting:
            phase_ = Phase::Connecting;
            break;
        case platform::SendNow::State::ConnectFailed:
            socket_.Close();
            phase_ = Phase::Failed;
            break;
        case platform::SendNow::State::Failed:
            phase_ = Phase::Sent;  // the receive finds the connection broken: a short page
            break;
    }
    if (phase_ == Phase::Sent) {
        sentAt_ = std::chrono::steady_clock::now();
    }
}

bool PageExchange::Connected(const ExchangeTiming& timing, const platform::StopSignal* stop) {
    for (int attempt = 1;; ++attempt) {
        if (phase_ == Phase::Connecting) {
            if (platform::AwaitConnect(socket_.Get(), timing.connectTimeoutMs, stop) == 0) {
                phase_ = Phase::Sending;
            } else {
                socket_.Close();
                phase_ = Phase::Failed;
            }
        }
        if (phase_ != Phase::Failed) {
            break;
        }
        if (attempt == 2 || Stopped(stop)) {
            return false;
        }
        // A busy or restarting server often takes the second attempt.
        if (stop != nullptr) {
            stop->Sleep(timing.retryWaitMs);
        } else {
            platform::SleepMs(timing.retryWaitMs);
        }
        Attempt();
    }
    if (phase_ == Phase::Sending) {
        // Should the socket not take the rest, the receive finds the connection broken.
        [[maybe_unused]] const long sent = platform::SendBytes(
            socket_.Get(), request_.data() + sent_, static_cast<long>(request_.size()) - sent_);
        phase_ = Phase::Sent;
        sentAt_ = std::chrono::steady_clock::now();
    }
    return true;
}

FetchOutcome PageExchange::Finish(PageBuffer& page, const ExchangeTiming& timing,
                                  const std::function<void()>& onSent,
                                  const platform::StopSignal* stop) {
    page.length = 0;
    page.received = 0;
    page.status = 0;
    page.fault = FrameFault::None;
    if (!IsOpen() || !Connected(timing, stop)) {
        socket_.Close();
        phase_ = Phase::Closed;
        return FetchOutcome::FailedConnection;
    }
    if (onSent) {
        onSent();
    }

    // Read until the answer's framing says it is over: a server or proxy that keeps the
    // connection open afterwards costs nothing. The receive gap and the whole-page limit end a
    // server that stalls or trickles.
    PageFrameReader reader(page.bytes, kPageBufferSize);
    const auto deadline = sentAt_ + std::chrono::milliseconds(timing.pageLimitMs);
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
            platform::ReceiveBytes(socket_.Get(), received, sizeof received, wait, stop);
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
    socket_.Close();
    phase_ = Phase::Closed;

    page.length = reader.BodyLength();
    page.status = reader.Status();
    page.fault = reader.Fault();
    if (!reader.IsPage() || reader.Taken() < kMinPageLength) {
        return FetchOutcome::ShortPage;
    }
    return FetchOutcome::Page;
}

FetchOutcome FetchQuotePage(const platform::SocketAddress& address, const std::string& hostLine,
                            const std::string& path, PageBuffer& page, const ExchangeTiming& timing,
                            const std::function<void()>& onSent, const platform::StopSignal* stop) {
    PageExchange exchange;
    exchange.Open(address, hostLine, path);
    return exchange.Finish(page, timing, onSent, stop);
}

}  // namespace quote
