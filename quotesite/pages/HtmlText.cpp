#include "quotesite/pages/HtmlText.h"

#include "quotesite/Figures.h"

namespace quotesite {

namespace {

// The code point of the UTF-8 sequence at text[at], leaving at on its last byte. A byte that
// does not start a valid sequence is taken as Latin-1, so older files still read right.
char32_t NextCodePoint(const QByteArray& text, qsizetype& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    int length = 0;
    char32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    }
    if (length == 0 || at + length > text.size()) {
        return lead;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xc0) != 0x80) {
            return lead;
        }
        code = (code << 6) | (next & 0x3f);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return lead;
    }
    at += length - 1;
    return code;
}

}  // namespace

void AppendHtmlEscaped(QByteArray& out, const QByteArray& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Text beyond ASCII goes out as character references: right in the page's declared
            // encoding, and the page keeps to printable ASCII bytes.
            const char32_t code = NextCodePoint(text, i);
            if (code >= 0xa0) {
                out.append("&#");
                AppendInteger(out, static_cast<qint64>(code));
                out.append(';');
            } else {
                out.append('?');
            }
            continue;
        }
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
                out.append(c >= 32 && c <= 126 ? c : '?');
        }
    }
}

}  // namespace quotesite
