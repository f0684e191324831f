#pragma once

#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>

#include <vector>

// The statement every quote and chart page opens with: which kind of source gave its figures,
// its name, its trouble if any, and the symbols of the page it could not answer. Ticklane reads
// it from every page; the page parsers never look at it (it holds no tag, blank or quote).
namespace quotesite {

inline constexpr int kMaxStatementBytes = 2048;

// Appends "<!--quote-source kind=... name=... [trouble=...] [skipped=N [skipped_why=...]]
// [unavailable=A,B] [delisted=C] [currency=A:USD,B:GBp] [cached=N] [rates=YYYY-MM-DD] -->",
// values percent-encoded (a currency pair "SYMBOL:CODE" as one value); the texts a source met on
// its way are cleaned first (CleanOutsideText). Symbols that would take it past
// kMaxStatementBytes are left out.
void AppendSourceStatement(QByteArray& out, const PageSource& source,
                           const std::vector<QByteArray>& unavailable = {},
                           const std::vector<QByteArray>& delisted = {},
                           const std::vector<QByteArray>& currencies = {});

}  // namespace quotesite
