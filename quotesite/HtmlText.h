#pragma once

#include <QByteArray>

namespace quotesite {

// Appends text for an HTML page: printable ASCII only (anything else becomes '?') with the
// markup characters escaped, so outside text can never add a tag or a line break to a page.
void AppendHtmlEscaped(QByteArray& out, const QByteArray& text);

}  // namespace quotesite
