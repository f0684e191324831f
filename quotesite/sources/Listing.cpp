#include "quotesite/sources/Listing.h"

#include <QFile>

#include <algorithm>

namespace quotesite {

namespace {

constexpr int kMinFields = 5;
constexpr int kMaxFields = 7;
constexpr qsizetype kCurrencyChars = 3;
constexpr char kListedCurrency[] = "USD";  // of a listed share that names none
// The minor units a price may be in, spelled as exchanges write them.
constexpr const char* kMinorUnits[] = {"GBp", "GBX", "ZAc", "ILA"};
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

// A currency as prices name it: an ISO code in upper case, or a minor unit by its spelling.
bool ValidCurrency(const QByteArray& code) {
    if (std::find(std::begin(kMinorUnits), std::end(kMinorUnits), code) != std::end(kMinorUnits)) {
        return true;
    }
    return code.size() == kCurrencyChars &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

using Entry = platform::Result<ListedSymbol>;

platform::Result<ListingStatus> StatusOf(const QByteArray& field) {
    const QByteArray status = field.trimmed().toLower();
    if (status == "delisted") {
        return platform::Result<ListingStatus>::Ok(ListingStatus::Delisted);
    }
    if (status == "notrade") {
        return platform::Result<ListingStatus>::Ok(ListingStatus::NoTrade);
    }
    if (!status.isEmpty()) {
        return platform::Result<ListingStatus>::Fail("status must be empty, delisted or notrade");
    }
    return platform::Result<ListingStatus>::Ok(ListingStatus::Active);
}

// One "symbol,name,price,volatility,volume[,status[,currency]]" line, or what is wrong with it.
Entry ParseListedLine(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(',');
    if (fields.size() < kMinFields || fields.size() > kMaxFields) {
        return Entry::Fail("expected 5 to 7 comma-separated fields");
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
        return Entry::Fail("symbol must be 1 to 5 of A-Z 0-9 ^ . -");
    }
    if (entry.name.isEmpty()) {
        return Entry::Fail("empty name");
    }
    if (!priceOk || entry.referencePrice < 1.0 || entry.referencePrice > 1.0e6) {
        return Entry::Fail("price must be a number from 1 to 1000000");
    }
    if (!volatilityOk || entry.dailyVolatility <= 0.0 || entry.dailyVolatility > 0.2) {
        return Entry::Fail("volatility must be above 0 and at most 0.2");
    }
    if (!volumeOk || entry.typicalVolume < 0) {
        return Entry::Fail("volume must be a whole number of 0 or more");
    }
    const platform::Result<ListingStatus> status =
        StatusOf(fields.size() > kMinFields ? fields[5] : QByteArray());
    if (!status) {
        return Entry::Fail(status.error());
    }
    entry.status = status.value();
    // An index is in points; a share without a currency trades in dollars, as the market does.
    entry.currency = fields.size() == kMaxFields ? fields[6].trimmed() : QByteArray();
    if (entry.currency.isEmpty() && !entry.symbol.startsWith('^')) {
        entry.currency = kListedCurrency;
    }
    if (!entry.currency.isEmpty() && !ValidCurrency(entry.currency)) {
        return Entry::Fail("currency must be an ISO code such as EUR, or GBp, GBX, ZAc or ILA");
    }
    entry.symbolHash = SymbolHash(entry.symbol);
    return Entry::Ok(std::move(entry));
}

platform::Result<Listing> LineError(int lineNumber, const std::string& what) {
    return platform::Result<Listing>::Fail("listing line " + std::to_string(lineNumber) + ": " +
                                           what);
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

platform::Result<Listing> ParseListing(const QByteArray& text) {
    Listing listing;
    bool headerSeen = false;
    int lineNumber = 0;
    for (QByteArray line : text.split('\n')) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            continue;
        }
        Entry entry = ParseListedLine(line);
        if (!entry) {
            return LineError(lineNumber, entry.error());
        }
        if (listing.indexBySymbol.contains(entry.value().symbol)) {
            return LineError(lineNumber, "symbol listed twice");
        }
        listing.indexBySymbol.insert(entry.value().symbol,
                                     static_cast<int>(listing.symbols.size()));
        listing.symbols.push_back(std::move(entry.value()));
    }
    if (listing.symbols.empty()) {
        return platform::Result<Listing>::Fail("listing holds no symbols");
    }
    return platform::Result<Listing>::Ok(std::move(listing));
}

platform::Result<Listing> LoadListing(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return platform::Result<Listing>::Fail(QStringLiteral("cannot read listing %1: %2")
                                                   .arg(path, file.errorString())
                                                   .toStdString());
    }
    return ParseListing(file.readAll());
}

}  // namespace quotesite
