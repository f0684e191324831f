#pragma once

#include "quotesite/sources/SourceDescription.h"

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

// A symbol as Ticklane asks for it (upper case) named as a described source names it.
namespace quotesite {

struct SourceSymbol {
    QByteArray name;                                      // the source's own: "ibm.us", "_SPX"
    std::vector<std::pair<QByteArray, QByteArray>> vars;  // the rule's {NAME}s: class=stocks

    bool operator==(const SourceSymbol& other) const = default;
};

// The source's name for the symbol by the first of its rules that fits; nothing when none does,
// and the source does not know the symbol.
std::optional<SourceSymbol> SourceSymbolOf(const SourceDescription& description,
                                           const QByteArray& upperSymbol);

// True for a share symbol any source may be asked about: letters, digits, "." and "-", with the
// share class after one "." (BRK.B), at most ten characters.
bool PlainStockSymbol(const QByteArray& upperSymbol);

}  // namespace quotesite
