#pragma once

#include "platform/Result.h"
#include "quotesite/sources/PriceTable.h"
#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

#include <atomic>

// The reader of the user's price file: one quote per symbol from CSV text.
namespace quotesite {

struct CsvPrices {
    // Upper-case symbol -> its figures, all in state Trades.
    PriceTable bySymbol;
    QDate sessionDate;        // New York day of the newest trade time given
    QStringList skipped;      // "line N: why", for the first few bad lines
    qint64 skippedCount = 0;  // every bad line
    // "line N (SYMBOL)" for the first few lines that name a symbol an earlier line named.
    QStringList repeated;
    qint64 repeatedCount = 0;  // every such line
};

// Whether the last line counts when the text does not end with a line end: it does in a file
// written whole; in a read that may have caught a writer mid-line, it is left out.
enum class PriceLines { All, EndedOnly };

// Reads the user's price file: a header naming at least symbol and price (optional: previous
// close, time, volume, bid, ask, name, currency), in any order and under a few usual names; an
// empty field is a figure not given. A currency is an ISO code ("EUR", "usd") or a minor unit as
// spelled ("GBp", "GBX", "ZAc", "ILA"). A UTF-8 byte-order mark before the header is passed over;
// UTF-16 text is refused with the way out. Times are New York time unless they carry an offset from
// UTC: "16:00", "4:00pm", a date "2026-12-15", both, or ISO 8601 ("2026-12-15T16:00:00-05:00",
// "2026-12-15 21:00Z"); a time alone is of `today`. Lines end in LF, CRLF or a lone CR. A symbol
// named again on a later line keeps its first line: the file has no order of updates to go by,
// and the later line is reported instead of silently replacing the first. Fails when the header
// lacks symbol or price. stop, when given, is checked now and then: once set, the reading ends
// early (with what it has).
platform::Result<CsvPrices> ParseCsvPrices(const QByteArray& text, const QDate& today,
                                           const std::atomic<bool>* stop = nullptr,
                                           PriceLines lastLine = PriceLines::All);

}  // namespace quotesite
