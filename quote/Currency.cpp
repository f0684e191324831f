#include "quote/Currency.h"

#include <algorithm>

namespace quote {

namespace {

constexpr int kHundredth = 100;

struct MinorUnit {
    const char* code;
    const char* major;
};

// The minor units quotes are given in, each a hundredth of its major unit. Their spelling is the
// whole of their meaning: "GBp" is pence, "GBP" pounds.
constexpr MinorUnit kMinorUnits[] = {
    {"GBp", "GBP"},
    {"GBX", "GBP"},
    {"ZAc", "ZAR"},
    {"ILA", "ILS"},
};

bool IsCodeLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsCodeUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

char CodeUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

CurrencyUnit MajorUnit(const std::string& code) {
    return CurrencyUnit{code, code, 1};
}

std::optional<CurrencyUnit> CurrencyUnitOf(std::string_view code) {
    if (code.size() != static_cast<size_t>(kCurrencyCodeChars) ||
        !std::all_of(code.begin(), code.end(), IsCodeLetter)) {
        return std::nullopt;
    }
    for (const MinorUnit& minor : kMinorUnits) {
        if (code == minor.code) {
            return CurrencyUnit{minor.code, minor.major, kHundredth};
        }
    }
    if (!std::all_of(code.begin(), code.end(), IsCodeUpper)) {
        // "Gbp" or "gBP": no code of either kind, so no guess at which was meant.
        return std::nullopt;
    }
    return MajorUnit(std::string(code));
}

std::optional<CurrencyUnit> TypedCurrencyUnit(std::string_view word) {
    if (std::optional<CurrencyUnit> unit = CurrencyUnitOf(word)) {
        return unit;
    }
    if (word.size() != static_cast<size_t>(kCurrencyCodeChars) ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        return std::nullopt;
    }
    std::string upper(word);
    std::transform(upper.begin(), upper.end(), upper.begin(), CodeUpper);
    return CurrencyUnitOf(upper);
}

}  // namespace quote
