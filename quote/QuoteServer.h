#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The quote site setting: host name and port. Read from TICKLANE_QUOTE_HOST ("host" or
// "host:port", port 80 when none is given); --quote-host overrides it; localhost:8080 otherwise.
namespace quote {

inline constexpr const char* kQuoteHostVariable = "TICKLANE_QUOTE_HOST";
inline constexpr std::uint16_t kDefaultQuotePort = 80;
inline constexpr const char* kDefaultQuoteHost = "localhost:8080";

struct QuoteServer {
    std::string host;  // used for resolution and in the request's Host line
    std::uint16_t port = kDefaultQuotePort;
};

// Parses "host" or "host:port"; nullopt for an empty host or a bad port.
std::optional<QuoteServer> ParseQuoteServer(const std::string& setting);

// The process-wide setting: the override if one was set, else the environment, else the default.
const QuoteServer& CurrentQuoteServer();
void SetQuoteServerOverride(const QuoteServer& server);

}  // namespace quote
