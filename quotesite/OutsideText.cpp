#include "quotesite/OutsideText.h"

namespace quotesite {

namespace {

constexpr char kCut[] = "...";

}  // namespace

QByteArray CleanOutsideText(const QByteArray& text, qsizetype maxChars) {
    QByteArray clean;
    clean.reserve(std::min(text.size(), maxChars));
    char last = ' ';  // no blank at the start
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char out = c;
        if (byte < 0x20 || byte == 0x7f) {
            out = ' ';
        } else if (byte > 0x7f || c == '<') {
            out = '?';
        }
        // A run of blanks or of strange bytes says no more than one of them.
        if ((out == ' ' || (out == '?' && c != '?')) && last == out) {
            continue;
        }
        clean.append(out);
        last = out;
    }
    while (clean.endsWith(' ')) {
        clean.chop(1);
    }
    if (clean.size() > maxChars) {
        const qsizetype keep = std::max<qsizetype>(maxChars - qsizetype(sizeof kCut - 1), 0);
        clean.truncate(keep);
        clean.append(kCut);
    }
    return clean;
}

}  // namespace quotesite
