#pragma once

#include <QByteArray>

namespace quotesite {

// The Stooq name of a symbol as Ticklane asks for it (upper case): US stocks get ".us" with a
// "." inside the symbol written "-" (BRK.B -> brk-b.us), indices take Stooq's own names from a
// small table (^GSPC -> ^spx), and a symbol given in Stooq's own form passes through. Empty
// when the symbol cannot be mapped: it is then an unknown symbol.
QByteArray StooqSymbol(const QByteArray& upperSymbol);

}  // namespace quotesite
