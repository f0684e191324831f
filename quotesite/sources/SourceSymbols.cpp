#include "quotesite/sources/SourceSymbols.h"

namespace quotesite {

namespace {

constexpr qsizetype kMaxStockChars = 10;

bool StockCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The form with each {NAME|filter|...} replaced by the value, filtered.
QByteArray Filled(const QByteArray& form, const QByteArray& value) {
    QByteArray out;
    qsizetype at = 0;
    while (at < form.size()) {
        const qsizetype open = form.indexOf('{', at);
        if (open < 0) {
            out.append(form.mid(at));
            break;
        }
        const qsizetype close = form.indexOf('}', open);
        out.append(form.mid(at, open - at));
        QByteArray filled = value;
        const QList<QByteArray> parts = form.mid(open + 1, close - open - 1).split('|');
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (parts[i] == "lower") {
                filled = filled.toLower();
            } else if (parts[i] == "upper") {
                filled = filled.toUpper();
            } else if (parts[i] == "dash") {
                filled.replace('.', '-');
            }
        }
        out.append(filled);
        at = close + 1;
    }
    return out;
}

}  // namespace

bool PlainStockSymbol(const QByteArray& upperSymbol) {
    if (upperSymbol.isEmpty() || upperSymbol.size() > kMaxStockChars) {
        return false;
    }
    for (char c : upperSymbol) {
        if (!StockCharacter(c)) {
            return false;
        }
    }
    const char first = upperSymbol.front();
    const char last = upperSymbol.back();
    return first != '.' && first != '-' && last != '.' && last != '-' &&
           !upperSymbol.contains("..") && !upperSymbol.contains("--") &&
           upperSymbol.count('.') <= 1;
}

std::optional<SourceSymbol> SourceSymbolOf(const SourceDescription& description,
                                           const QByteArray& upperSymbol) {
    for (const SymbolRule& rule : description.symbols) {
        QByteArray name;
        switch (rule.kind) {
            case SymbolRule::Kind::Index:
                if (upperSymbol != rule.ours) {
                    continue;
                }
                name = rule.form;
                break;
            case SymbolRule::Kind::Suffix: {
                if (!upperSymbol.endsWith(rule.ours)) {
                    continue;
                }
                const QByteArray base = upperSymbol.chopped(rule.ours.size());
                if (!PlainStockSymbol(base)) {
                    continue;
                }
                name = Filled(rule.form, base);
                break;
            }
            case SymbolRule::Kind::Elsewhere:
                if (upperSymbol.endsWith(rule.ours) &&
                    PlainStockSymbol(upperSymbol.chopped(rule.ours.size()))) {
                    return std::nullopt;  // of an exchange the source does not serve
                }
                continue;
            case SymbolRule::Kind::Stock:
                if (!PlainStockSymbol(upperSymbol)) {
                    continue;
                }
                name = Filled(rule.form, upperSymbol);
                break;
        }
        if (!name.isEmpty()) {
            return SourceSymbol{name, rule.vars};
        }
    }
    return std::nullopt;
}

}  // namespace quotesite
