#include "quotesite/sources/SourceCache.h"

#include "quotesite/SiteConstants.h"

namespace quotesite {

QByteArray NamesForLog(const QList<QByteArray>& symbols) {
    QByteArray names;
    for (qsizetype i = 0; i < symbols.size() && i < kMaxSymbolsNamedInLog; ++i) {
        names.append(i > 0 ? " " : "").append(symbols[i]);
    }
    if (symbols.size() > kMaxSymbolsNamedInLog) {
        names.append(" ...");
    }
    return names;
}

QByteArray WithoutTrailingSlash(QByteArray text) {
    while (text.endsWith('/')) {
        text.chop(1);
    }
    return text;
}

}  // namespace quotesite
