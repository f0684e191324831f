#include "quotesite/sources/LiveSymbols.h"

#include <array>
#include <utility>

namespace quotesite {

namespace {

constexpr qsizetype kMaxStockChars = 10;
constexpr char kStockClass[] = "stocks";
constexpr char kIndexClass[] = "index";

// Nasdaq's index names; the Dow and the VIX are not among its quotes.
constexpr std::array<std::pair<const char*, const char*>, 4> kNasdaqIndices{{
    {"^GSPC", "SPX"},
    {"^IXIC", "COMP"},
    {"^NDX", "NDX"},
    {"^RUT", "RUT"},
}};

// Cboe's index files; it has no Nasdaq Composite, and its Dow (DJX) is a hundredth of the index.
constexpr std::array<std::pair<const char*, const char*>, 4> kCboeIndices{{
    {"^GSPC", "_SPX"},
    {"^NDX", "_NDX"},
    {"^RUT", "_RUT"},
    {"^VIX", "_VIX"},
}};

template <typename Table>
const char* Lookup(const Table& table, const QByteArray& symbol) {
    for (const auto& [ours, theirs] : table) {
        if (symbol == ours) {
            return theirs;
        }
    }
    return nullptr;
}

bool StockCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

bool PlainStockSymbol(const QByteArray& upperSymbol) {
    if (upperSymbol.isEmpty() || upperSymbol.size() > kMaxStockChars) {
        return false;
    }
    for (char c : upperSymbol) {
        if (!StockCharacter(c)) {
            return false;
        }
    }
    const char first = upperSymbol.front();
    const char last = upperSymbol.back();
    return first != '.' && first != '-' && last != '.' && last != '-' &&
           !upperSymbol.contains("..") && !upperSymbol.contains("--") &&
           upperSymbol.count('.') <= 1;
}

std::optional<NasdaqName> NasdaqSymbol(const QByteArray& upperSymbol) {
    if (upperSymbol.startsWith('^')) {
        if (const char* name = Lookup(kNasdaqIndices, upperSymbol)) {
            return NasdaqName{name, kIndexClass};
        }
        return std::nullopt;
    }
    if (!PlainStockSymbol(upperSymbol)) {
        return std::nullopt;
    }
    // Share classes are written as Ticklane writes them: BRK.B.
    return NasdaqName{upperSymbol, kStockClass};
}

QByteArray CboeSymbol(const QByteArray& upperSymbol) {
    if (upperSymbol.startsWith('^')) {
        const char* name = Lookup(kCboeIndices, upperSymbol);
        return name != nullptr ? QByteArray(name) : QByteArray();
    }
    return PlainStockSymbol(upperSymbol) ? upperSymbol : QByteArray();
}

}  // namespace quotesite
