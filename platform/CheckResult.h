#pragma once

#include <array>
#include <optional>
#include <string_view>

// What quotesite's source check found of one source, as its table names it ("quotesite
// --check-sources SYMBOL --tsv") and as the window reads the table back: one vocabulary for both
// sides of that exchange.
namespace platform {

enum class CheckResult {
    Answered,     // a quote for the symbol
    Refused,      // it answered, but not with data: it asks for a key, a browser, fewer requests
    NotKnown,     // it does not know the symbol
    NotAsked,     // it could not be asked (no key)
    Unreachable,  // it did not answer at all
    Failed,       // it answered with an error or with something that is not its format
};

inline constexpr std::array<CheckResult, 6> kCheckResults{
    CheckResult::Answered, CheckResult::Refused,     CheckResult::NotKnown,
    CheckResult::NotAsked, CheckResult::Unreachable, CheckResult::Failed};

// "answered", "refused", "not_known", "not_asked", "unreachable", "failed".
constexpr const char* to_string(CheckResult result) {
    switch (result) {
        case CheckResult::Answered:
            return "answered";
        case CheckResult::Refused:
            return "refused";
        case CheckResult::NotKnown:
            return "not_known";
        case CheckResult::NotAsked:
            return "not_asked";
        case CheckResult::Unreachable:
            return "unreachable";
        case CheckResult::Failed:
            break;
    }
    return "failed";
}

// The result a word of the table names; none for another word.
constexpr std::optional<CheckResult> CheckResultNamed(std::string_view word) {
    for (const CheckResult result : kCheckResults) {
        if (word == to_string(result)) {
            return result;
        }
    }
    return std::nullopt;
}

}  // namespace platform
