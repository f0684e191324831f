/*
 * Escapes outside text byte by byte, so one UTF-8 character of two bytes becomes two question
 * marks.
 */
#include "quotesite/HtmlText.h"

namespace quotesite {

void AppendHtmlEscaped(QByteArray& out, const QByteArray& text) {
    for (char c : text) {
        switch (c) {
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            case '&':
                out.append("&amp;");
                break;
            case '"':
                out.append("&quot;");
                break;
            default:
                // Bytes above 127 fail this test whether char is signed, and so negative, or
                // unsigned.
                out.append(c >= 32 && c <= 126 ? c : '?');
        }
    }
}

}  // namespace quotesite
