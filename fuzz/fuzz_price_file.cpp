// Any text through the reader of the user's price file: it must not crash, and what it keeps
// must be what the pages rely on (a usable upper-case symbol per entry, prices not negative, the
// bad and repeated lines named a few at a time and all counted).
#include <QByteArray>
#include <QDate>

#include <cstdint>
#include <cstdlib>

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/PriceFileCsv.h"

namespace {

bool Negative(const std::optional<qint64>& value) {
    return value && *value < 0;
}

bool BoundedNotes(const QStringList& named, qint64 count) {
    return named.size() <= quotesite::kMaxBadPriceLinesLogged && named.size() <= count &&
           (count == 0 || !named.isEmpty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const platform::Result<quotesite::CsvPrices> read =
        quotesite::ParseCsvPrices(text, QDate(2026, 12, 15));
    if (!read.ok()) {
        if (read.error().empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    const quotesite::CsvPrices& prices = read.value();
    if (!BoundedNotes(prices.skipped, prices.skippedCount) ||
        !BoundedNotes(prices.repeated, prices.repeatedCount)) {
        std::abort();
    }
    for (const QByteArray& symbol : prices.bySymbol.symbols()) {
        const quotesite::QuoteFigures figures = prices.bySymbol.value(symbol);
        if (figures.symbol != symbol || figures.symbol.isEmpty() ||
            figures.symbol != figures.symbol.toUpper() ||
            figures.state != quotesite::QuoteState::Trades || figures.lastCents < 0 ||
            Negative(figures.previousCloseCents) || Negative(figures.volume) ||
            Negative(figures.bidCents) || Negative(figures.askCents)) {
            std::abort();
        }
        if (figures.tradeTime.isValid() &&
            figures.tradeTime.toTimeZone(quotesite::NewYorkZone()).date() > prices.sessionDate) {
            std::abort();
        }
    }
    return 0;
}
