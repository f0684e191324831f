#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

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
    quint64 symbolHash = 0;  // stable hash of the symbol, seeds its simulation
};

struct Listing {
    std::vector<ListedSymbol> symbols;
    QHash<QByteArray, int> indexBySymbol;  // upper-case symbol -> position in symbols

    const ListedSymbol* find(const QByteArray& upperSymbol) const;
};

struct ListingResult {
    Listing listing;
    QString error;  // empty on success
};

// Parses listing text: a header line, then "symbol,name,price,volatility,volume[,status]" lines
// (status: delisted or notrade); blank lines and lines starting with '#' are skipped.
ListingResult ParseListing(const QByteArray& text);

// Reads and parses a listing file.
ListingResult LoadListing(const QString& path);

// The stable 64-bit hash used for symbols (FNV-1a).
quint64 SymbolHash(const QByteArray& upperSymbol);

}  // namespace quotesite
