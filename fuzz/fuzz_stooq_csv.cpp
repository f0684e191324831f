// Any answer through Stooq's two CSV readers, as a quote answer and as a history: neither may
// crash, and what they keep must hold what their callers rely on.
#include <QByteArray>
#include <QDate>

#include <cstdint>
#include <cstdlib>

#include "quotesite/SiteConstants.h"
#include "quotesite/sources/StooqCsv.h"

namespace {

void CheckQuotes(const quotesite::StooqQuotes& quotes) {
    if (quotes.badRows < 0 ||
        (!quotes.rows.empty() && quotes.kind != quotesite::UpstreamBody::Csv)) {
        std::abort();
    }
    for (const quotesite::StooqRow& row : quotes.rows) {
        if (row.symbol != row.symbol.toLower() || row.closeCents < 0 ||
            (!row.known && (row.closeCents != 0 || row.tradeTime.isValid())) ||
            (row.previousCloseCents && *row.previousCloseCents < 0) ||
            (row.volume && *row.volume < 0) || (row.timeKnown && !row.tradeTime.isValid())) {
            std::abort();
        }
    }
}

// Oldest first, one bar a day, within the year before the newest, none after today.
void CheckHistory(const quotesite::StooqHistory& history, const QDate& today) {
    if ((history.noData || !history.bars.empty()) && history.kind != quotesite::UpstreamBody::Csv) {
        std::abort();
    }
    for (size_t i = 0; i < history.bars.size(); ++i) {
        const quotesite::ChartBar& bar = history.bars[i];
        if (!bar.date.isValid() || bar.date > today ||
            bar.date.year() < quotesite::kMinHistoryYear || bar.closeCents < 0 || bar.volume < 0 ||
            (i > 0 && !(history.bars[i - 1].date < bar.date)) ||
            bar.date <= history.bars.back().date.addYears(-1)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QDate today(2026, 12, 15);
    CheckQuotes(quotesite::ParseStooqQuotes(body));
    CheckHistory(quotesite::ParseStooqHistory(body, today), today);
    return 0;
}
