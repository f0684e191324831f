#pragma once

#include <QByteArray>

// Text from outside the site (an upstream's reason phrase or error, a line of a price file) as
// it may go onto a page, into /readyz or into the log.
namespace quotesite {

// Printable ASCII only: each run of blanks, control characters (an escape sequence's ESC too)
// and bytes beyond ASCII becomes one blank or one "?", "<" becomes "?" so that no markup opens
// (a ">" alone opens none, and the site's own texts name menus with it: "Options > Quote
// Source"), and a text longer than maxChars is cut and ends in "...".
QByteArray CleanOutsideText(const QByteArray& text, qsizetype maxChars);

}  // namespace quotesite
