// Any answer bytes through the reader of Nasdaq's quote answer: it must not crash, and what it
// reads must be figures a page can show (prices never negative, unknown symbols without any).
#include <cstdint>
#include <cstdlib>

#include "quotesite/sources/NasdaqJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto read = quotesite::ReadNasdaqQuote(body, "IBM");
    if (!read.ok()) {
        return 0;
    }
    const quotesite::QuoteFigures& figures = read.value();
    if (figures.symbol != "IBM" || figures.lastCents < 0 ||
        (figures.bidCents && *figures.bidCents <= 0) ||
        (figures.askCents && *figures.askCents <= 0) ||
        (figures.previousCloseCents && *figures.previousCloseCents < 0) ||
        (figures.volume && *figures.volume < 0) ||
        (figures.state != quotesite::QuoteState::Trades && figures.afterHoursChangeCents)) {
        std::abort();
    }
    return 0;
}
