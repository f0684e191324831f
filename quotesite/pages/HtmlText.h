#pragma once

#include <QByteArray>

namespace quotesite {

// Appends text for an HTML page: printable ASCII only, with the markup characters escaped and
// text beyond ASCII (UTF-8, or Latin-1 where it is not UTF-8) as character references; control
// characters become '?'. Outside text can never add a tag or a line break to a page.
void AppendHtmlEscaped(QByteArray& out, const QByteArray& text);

}  // namespace quotesite
