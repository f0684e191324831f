#include "quotesite/sources/Listing.h"

#include <QFile>

namespace quotesite {

namespace {

constexpr int kMinFields = 5;
constexpr int kMaxFields = 6;
constexpr qsizetype kMaxSymbolLength = 5;

bool ValidSymbol(const QByteArray& symbol) {
    if (symbol.isEmpty() || symbol.size() > kMaxSymbolLength) {
        return false;
    }
    for (char c : symbol) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '^' || c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

QString LineError(int lineNumber, const char* what) {
    return QStringLiteral("listing line %1: %2").arg(lineNumber).arg(QLatin1String(what));
}

}  // namespace

const ListedSymbol* Listing::find(const QByteArray& upperSymbol) const {
    const auto it = indexBySymbol.constFind(upperSymbol);
    return it == indexBySymbol.constEnd() ? nullptr : &symbols[static_cast<size_t>(it.value())];
}

quint64 SymbolHash(const QByteArray& upperSymbol) {
    quint64 hash = 14695981039346656037ull;
    for (char c : upperSymbol) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

ListingResult ParseListing(const QByteArray& text) {
    ListingResult result;
    const QList<QByteArray> lines = text.split('\n');
    bool headerSeen = false;
    int lineNumber = 0;
    for (QByteArray line : lines) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < kMinFields || fields.size() > kMaxFields) {
            result.error = LineError(lineNumber, "expected 5 or 6 comma-separated fields");
            return result;
        }
        ListedSymbol entry;
        entry.symbol = fields[0].trimmed().toUpper();
        entry.name = fields[1].trimmed();
        bool priceOk = false;
        bool volatilityOk = false;
        bool volumeOk = false;
        entry.referencePrice = fields[2].trimmed().toDouble(&priceOk);
        entry.dailyVolatility = fields[3].trimmed().toDouble(&volatilityOk);
        entry.typicalVolume = fields[4].trimmed().toLongLong(&volumeOk);
        if (!ValidSymbol(entry.symbol)) {
            result.error = LineError(lineNumber, "symbol must be 1 to 5 of A-Z 0-9 ^ . -");
            return result;
        }
        if (entry.name.isEmpty()) {
            result.error = LineError(lineNumber, "empty name");
            return result;
        }
        if (!priceOk || entry.referencePrice < 1.0 || entry.referencePrice > 1.0e6) {
            result.error = LineError(lineNumber, "price must be a number from 1 to 1000000");
            return result;
        }
        if (!volatilityOk || entry.dailyVolatility <= 0.0 || entry.dailyVolatility > 0.2) {
            result.error = LineError(lineNumber, "volatility must be above 0 and at most 0.2");
            return result;
        }
        if (!volumeOk || entry.typicalVolume < 0) {
            result.error = LineError(lineNumber, "volume must be a whole number of 0 or more");
            return result;
        }
        if (fields.size() == kMaxFields) {
            const QByteArray status = fields[5].trimmed().toLower();
            if (status == "delisted") {
                entry.status = ListingStatus::Delisted;
            } else if (status == "notrade") {
                entry.status = ListingStatus::NoTrade;
            } else if (!status.isEmpty()) {
                result.error = LineError(lineNumber, "status must be empty, delisted or notrade");
                return result;
            }
        }
        if (result.listing.indexBySymbol.contains(entry.symbol)) {
            result.error = LineError(lineNumber, "symbol listed twice");
            return result;
        }
        entry.symbolHash = SymbolHash(entry.symbol);
        result.listing.indexBySymbol.insert(entry.symbol,
                                            static_cast<int>(result.listing.symbols.size()));
        result.listing.symbols.push_back(std::move(entry));
    }
    if (result.listing.symbols.empty()) {
        result.error = QStringLiteral("listing holds no symbols");
    }
    return result;
}

ListingResult LoadListing(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ListingResult result;
        result.error = QStringLiteral("cannot read listing %1: %2").arg(path, file.errorString());
        return result;
    }
    return ParseListing(file.readAll());
}

}  // namespace quotesite
