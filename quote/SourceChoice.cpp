#include "quote/SourceChoice.h"

namespace quote {
namespace {

constexpr const char* kLive = "live";
constexpr const char* kSimulated = "simulated";
constexpr const char* kFilePrefix = "file:";
constexpr const char* kOfficePrefix = "office:";

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

std::optional<SourceChoice> ParseSourceChoice(const std::string& text) {
    if (text == kLive) {
        return SourceChoice{SourceChoice::Kind::Live, {}};
    }
    if (text == kSimulated) {
        return SourceChoice{SourceChoice::Kind::Simulated, {}};
    }
    if (StartsWith(text, kFilePrefix) && text.size() > std::string(kFilePrefix).size()) {
        return SourceChoice{SourceChoice::Kind::File, text.substr(std::string(kFilePrefix).size())};
    }
    if (StartsWith(text, kOfficePrefix)) {
        const std::string host = text.substr(std::string(kOfficePrefix).size());
        if (ParseQuoteServer(host)) {
            return SourceChoice{SourceChoice::Kind::Office, host};
        }
    }
    return std::nullopt;
}

std::string SourceChoiceText(const SourceChoice& choice) {
    switch (choice.kind) {
        case SourceChoice::Kind::Live:
            return kLive;
        case SourceChoice::Kind::Simulated:
            return kSimulated;
        case SourceChoice::Kind::File:
            return kFilePrefix + choice.value;
        case SourceChoice::Kind::Office:
            return kOfficePrefix + choice.value;
    }
    return kLive;
}

std::string PrivateSiteSource(const SourceChoice& choice) {
    switch (choice.kind) {
        case SourceChoice::Kind::Live:
            return "live";
        case SourceChoice::Kind::Simulated:
            return "simulated";
        case SourceChoice::Kind::File:
            return "csv:" + choice.value;
        case SourceChoice::Kind::Office:
            break;
    }
    return {};
}

}  // namespace quote
