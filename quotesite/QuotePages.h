#pragma once

#include "quotesite/Listing.h"

#include <QByteArray>
#include <QDateTime>

#include <vector>

namespace quotesite {

enum class QuotePageKind { Delayed, RealTime };

// The quote table page for the requested symbols (upper case, in request order). Symbols the
// listing does not hold are left out. The page holds only bytes 32 to 126: no line breaks.
QByteArray BuildQuotePage(QuotePageKind kind, const Listing& listing, quint32 seed,
                          const QDateTime& now, const std::vector<QByteArray>& symbols);

// A small page for an HTTP error; message is escaped.
QByteArray BuildErrorPage(int status, const char* reason, const QByteArray& message);

}  // namespace quotesite
