#pragma once

#include "platform/Result.h"
#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>

// Reader of Cboe's delayed quote file (/api/global/delayed_quotes/quotes/SYMBOL.json).
namespace quotesite {

// The figures of one symbol's file: numbers as JSON numbers (text numbers are read too), the
// trade time in New York time, no after-hours price. A failure says why the answer is not the
// source's format. (An unknown symbol is an HTTP 403 or 404, never a file.)
platform::Result<QuoteFigures> ReadCboeQuote(const QByteArray& body, const QByteArray& symbol);

}  // namespace quotesite
