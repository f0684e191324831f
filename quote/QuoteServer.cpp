#include "quote/QuoteServer.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

namespace quote {
namespace {

std::mutex settingMutex;
std::optional<QuoteServer>& Override() {
    static std::optional<QuoteServer> value;
    return value;
}

}  // namespace

std::optional<QuoteServer> ParseQuoteServer(const std::string& setting) {
    QuoteServer server;
    const auto colon = setting.rfind(':');
    if (colon == std::string::npos) {
        server.host = setting;
    } else {
        server.host = setting.substr(0, colon);
        const char* first = setting.data() + colon + 1;
        const char* last = setting.data() + setting.size();
        unsigned port = 0;
        const auto [end, error] = std::from_chars(first, last, port);
        if (error != std::errc() || end != last || first == last || port == 0 || port > 65535) {
            return std::nullopt;
        }
        server.port = static_cast<std::uint16_t>(port);
    }
    if (server.host.empty()) {
        return std::nullopt;
    }
    return server;
}

const QuoteServer& CurrentQuoteServer() {
    std::lock_guard<std::mutex> lock(settingMutex);
    static const QuoteServer fromEnvironment = [] {
        const char* value = std::getenv(kQuoteHostVariable);
        if (value != nullptr) {
            if (auto parsed = ParseQuoteServer(value)) {
                return *parsed;
            }
        }
        return *ParseQuoteServer(kDefaultQuoteHost);
    }();
    return Override() ? *Override() : fromEnvironment;
}

void SetQuoteServerOverride(const QuoteServer& server) {
    std::lock_guard<std::mutex> lock(settingMutex);
    Override() = server;
}

}  // namespace quote
