#pragma once

#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>

namespace quotesite {

// The quote table page for a batch of figures, in their order; symbols the source does not know
// get a filler in place of a row. Every row leaves the next symbol more than 100 bytes after
// its own. The page holds only bytes 32 to 126: no line breaks. footNote is fixed text.
QByteArray BuildQuotePage(QuotePageKind kind, const QuoteBatch& batch, const char* footNote);

// True when the two batches write the same quote page: the same figures, source and session,
// and an as-of time in the same minute (the page shows it to the minute).
bool WriteTheSamePage(const QuoteBatch& a, const QuoteBatch& b);

// A small page for an HTTP error; message is escaped.
QByteArray BuildErrorPage(int status, const char* reason, const QByteArray& message);

}  // namespace quotesite
