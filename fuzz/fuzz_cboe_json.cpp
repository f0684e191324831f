// Any answer bytes through the reader of Cboe's delayed quote file: it must not crash, and what
// it reads must be figures a page can show (prices never negative, no after-hours figure).
#include <cstdint>
#include <cstdlib>

#include "quotesite/sources/CboeJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto read = quotesite::ReadCboeQuote(body, "IBM");
    if (!read.ok()) {
        return 0;
    }
    const quotesite::QuoteFigures& figures = read.value();
    if (figures.symbol != "IBM" || figures.lastCents < 0 ||
        (figures.bidCents && *figures.bidCents <= 0) ||
        (figures.askCents && *figures.askCents <= 0) ||
        (figures.previousCloseCents && *figures.previousCloseCents <= 0) ||
        (figures.volume && *figures.volume < 0) || figures.afterHoursChangeCents) {
        std::abort();
    }
    return 0;
}
