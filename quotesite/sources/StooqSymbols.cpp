/*
 * Turns a symbol as users write it into Stooq's lower-case name, or into an empty array when it
 * cannot be one, which callers take as "do not ask". Indices go through a fixed table, and other
 * symbols are checked and given the US suffix.
 */
#include "quotesite/sources/StooqSymbols.h"

#include <array>
#include <utility>

namespace quotesite {

namespace {

// Indices by the names Ticklane's users know, and Stooq's names for them.
constexpr std::array<std::pair<const char*, const char*>, 4> kIndexNames{{
    {"^DJI", "^dji"},
    {"^GSPC", "^spx"},
    {"^IXIC", "^ndq"},
    {"^NDX", "^ndx"},
}};

constexpr char kUsSuffix[] = ".us";
constexpr qsizetype kMaxStockChars = 10;

bool StockCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

QByteArray StooqSymbol(const QByteArray& upperSymbol) {
    if (upperSymbol.startsWith('^')) {
        for (const auto& [ours, theirs] : kIndexNames) {
            if (upperSymbol == ours) {
                return theirs;
            }
        }
        // Already Stooq's own index name.
        QByteArray lower = upperSymbol.toLower();
        for (const auto& entry : kIndexNames) {
            if (lower == entry.second) {
                return lower;
            }
        }
        return {};
    }
    QByteArray base = upperSymbol;
    if (base.endsWith(".US")) {
        base.chop(3);
    } else {
        // Share classes are written with a dash: "BRK.B" becomes "brk-b.us". After a ".US" ending
        // dots are not converted, so "BRK-B.US" is accepted but "BRK.B.US" is refused below.
        base.replace('.', '-');
    }
    if (base.isEmpty() || base.size() > kMaxStockChars || base.startsWith('-') ||
        base.endsWith('-') || base.contains('.') || base.contains("--")) {
        return {};
    }
    for (char c : base) {
        if (!StockCharacter(c)) {
            return {};
        }
    }
    return base.toLower() + kUsSuffix;
}

}  // namespace quotesite
