#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>

#include <vector>

// The simulated market's listing: the symbols it quotes and the figures their prices follow.
namespace quotesite {

enum class ListingStatus {
    Active,
    Delisted,  // still listed here, but no longer quoted
    NoTrade,   // listed, but has not traded in the session shown
};

struct ListedSymbol {
    QByteArray symbol;  // upper case, 1 to 5 characters
    QByteArray name;
    double referencePrice = 0;
    double dailyVolatility = 0;  // standard deviation of the daily log return
    qint64 typicalVolume = 0;
    ListingStatus status = ListingStatus::Active;
    QByteArray currency;     // of the prices ("USD", "GBp"); empty for an index
    quint64 symbolHash = 0;  // stable hash of the symbol, seeds its simulation
};

struct Listing {
    std::vector<ListedSymbol> symbols;
    QHash<QByteArray, int> indexBySymbol;  // upper-case symbol -> position in symbols

    const ListedSymbol* find(const QByteArray& upperSymbol) const;
};

// Parses listing text: a header line, then "symbol,name,price,volatility,volume[,status
// [,currency]]" lines (status: delisted or notrade; currency: of the prices, USD for a share that
// names none); blank lines and lines starting with '#' are skipped. Fails at
// the first bad line, naming it, or when no symbol is listed.
platform::Result<Listing> ParseListing(const QByteArray& text);

// Reads and parses a listing file.
platform::Result<Listing> LoadListing(const QString& path);

// The stable 64-bit hash used for symbols (FNV-1a).
quint64 SymbolHash(const QByteArray& upperSymbol);

}  // namespace quotesite
