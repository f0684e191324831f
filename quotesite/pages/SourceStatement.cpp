#include "quotesite/pages/SourceStatement.h"

#include "quotesite/Figures.h"
#include "quotesite/OutsideText.h"

namespace quotesite {

namespace {

constexpr char kOpening[] = "<!--quote-source ";
constexpr char kClosing[] = " -->";
// Room kept for the last pairs and the closing when a symbol list is written.
constexpr qsizetype kListReserveBytes = 64;

// Only letters, digits and ". _ ~" stand as they are: no blank, tag, quote, comma or "--".
void AppendEncoded(QByteArray& out, const QByteArray& value) {
    out.append(value.toPercentEncoding(QByteArray(), "-"));
}

void AppendList(QByteArray& out, qsizetype start, const char* key,
                const std::vector<QByteArray>& symbols) {
    bool first = true;
    for (const QByteArray& symbol : symbols) {
        QByteArray encoded;
        AppendEncoded(encoded, symbol);
        if (encoded.isEmpty() ||
            out.size() - start + encoded.size() + kListReserveBytes > kMaxStatementBytes) {
            continue;
        }
        out.append(first ? QByteArray(" ") + key + '=' : QByteArray(","));
        out.append(encoded);
        first = false;
    }
}

}  // namespace

void AppendSourceStatement(QByteArray& out, const PageSource& source,
                           const std::vector<QByteArray>& unavailable,
                           const std::vector<QByteArray>& delisted,
                           const std::vector<QByteArray>& currencies) {
    const qsizetype start = out.size();
    out.append(kOpening);
    out.append("kind=");
    out.append(source.kind);
    out.append(" name=");
    AppendEncoded(out, source.name.isEmpty() ? QByteArray(source.kind) : source.name.left(80));
    if (!source.trouble.isEmpty()) {
        out.append(" trouble=");
        // Whatever a source met on its way (an upstream's words above all) is cleaned first.
        AppendEncoded(out, CleanOutsideText(source.trouble, kMaxTroubleChars));
    }
    if (source.skippedLines > 0) {
        out.append(" skipped=");
        AppendInteger(out, source.skippedLines);
        if (!source.skippedWhy.isEmpty()) {
            out.append(" skipped_why=");
            AppendEncoded(out, CleanOutsideText(source.skippedWhy, kMaxTroubleChars));
        }
    }
    AppendList(out, start, "unavailable", unavailable);
    AppendList(out, start, "delisted", delisted);
    AppendList(out, start, "currency", currencies);
    if (source.cached > 0) {
        out.append(" cached=");
        AppendInteger(out, source.cached);
    }
    if (!source.rates.isEmpty()) {
        out.append(" rates=");
        AppendEncoded(out, source.rates);
    }
    out.append(kClosing);
}

}  // namespace quotesite
