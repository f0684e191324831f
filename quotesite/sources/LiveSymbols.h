#pragma once

#include <QByteArray>

#include <optional>

// How the per-symbol live sources name a symbol as Ticklane asks for it (upper case). Indices
// take each source's own name from its table; an index a source does not carry has no name
// there, so the symbol is not known to that source and a chain asks the next one.
namespace quotesite {

struct NasdaqName {
    QByteArray symbol;      // as in /api/quote/SYMBOL/info
    QByteArray assetClass;  // "stocks" or "index" (a fund is asked again as "etf")
};

// Nothing when Nasdaq has no name for it.
std::optional<NasdaqName> NasdaqSymbol(const QByteArray& upperSymbol);

// Cboe's file name (indices with a leading "_"); empty when Cboe has none.
QByteArray CboeSymbol(const QByteArray& upperSymbol);

// True for a share symbol any source may be asked about: letters, digits, "." and "-", with the
// share class after a "." (BRK.B).
bool PlainStockSymbol(const QByteArray& upperSymbol);

}  // namespace quotesite
