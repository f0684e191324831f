#pragma once

#include <optional>
#include <string>
#include <string_view>

// A currency as quotes, lots and the settings name it: an ISO 4217 code ("USD", "EUR"), or one of
// the minor units that some exchanges quote in, a hundredth of their major unit: "GBp" and "GBX"
// (pence), "ZAc" (South African cents), "ILA" (Israeli agorot). A price of 485.20 GBp is
// 4.852 GBP: taking it for pounds is the 100x error this unit is here to prevent.
namespace quote {

inline constexpr int kCurrencyCodeChars = 3;
inline constexpr const char* kEuro = "EUR";

struct CurrencyUnit {
    std::string code;   // as named: "GBp", "USD"
    std::string major;  // the ISO code of its major unit: "GBP", "USD"
    int perMajor = 1;   // units in one major unit: 100 for GBp, 1 for a major currency

    bool Minor() const { return perMajor != 1; }
    bool operator==(const CurrencyUnit&) const = default;
};

// The unit a code names: a minor unit by its exact spelling, any other three ASCII letters as an
// upper-case major code. Empty for anything else.
std::optional<CurrencyUnit> CurrencyUnitOf(std::string_view code);

// The unit a user typed (a lot's currency, the holdings currency): the exact forms above, and a
// major code in lower case too ("usd"). Empty for anything else.
std::optional<CurrencyUnit> TypedCurrencyUnit(std::string_view word);

// The major unit of an ISO code: "USD" -> USD, 1 unit.
CurrencyUnit MajorUnit(const std::string& code);

}  // namespace quote
