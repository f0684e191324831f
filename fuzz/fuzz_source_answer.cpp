// Any answer through the one reader of the described sources' answers, by each built-in
// description, as quotes and as a history: it must not crash, and what it reads must be figures
// a page can show. The first byte chooses the description and the kind of answer; the rest is
// the body.
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/AnswerReader.h"

#include <QDate>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const std::vector<std::shared_ptr<const quotesite::SourceDescription>>& Descriptions() {
    static const auto descriptions = [] {
        std::vector<std::shared_ptr<const quotesite::SourceDescription>> all;
        const auto loaded = quotesite::LoadSourceDescriptions(
            {QStringLiteral(TICKLANE_SOURCE_DIR "/quotesite/descriptions")});
        if (!loaded.ok() || loaded.value().empty()) {
            std::abort();
        }
        for (const auto& entry : loaded.value()) {
            all.push_back(entry.second);
        }
        return all;
    }();
    return descriptions;
}

void CheckQuotes(const quotesite::QuotesReading& reading, const std::vector<QByteArray>& asked) {
    const bool read = reading.result == quotesite::FetchResult::Ok;
    if (reading.badRows < 0 || (read && reading.figures.size() != asked.size())) {
        std::abort();
    }
    for (size_t i = 0; i < reading.figures.size(); ++i) {
        const quotesite::QuoteFigures& f = reading.figures[i];
        const bool priced = f.state == quotesite::QuoteState::Trades ||
                            f.state == quotesite::QuoteState::NoTradeToday;
        if (f.symbol != asked[i] || (priced && f.lastCents <= 0) ||
            (f.bidCents && *f.bidCents <= 0) || (f.askCents && *f.askCents <= 0) ||
            (f.previousCloseCents && *f.previousCloseCents <= 0) || (f.volume && *f.volume < 0) ||
            (f.currency.size() != 0 && f.currency.size() != 3)) {
            std::abort();
        }
    }
}

// Oldest first, one bar a day, within the year before the newest, none after today.
void CheckHistory(const quotesite::HistoryReading& history, const QDate& today) {
    for (size_t i = 0; i < history.bars.size(); ++i) {
        const quotesite::ChartBar& bar = history.bars[i];
        if (!bar.date.isValid() || bar.date > today ||
            bar.date.year() < quotesite::kMinHistoryYear || bar.closeCents <= 0 || bar.volume < 0 ||
            (i > 0 && !(history.bars[i - 1].date < bar.date)) ||
            bar.date <= history.bars.back().date.addYears(-1)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto& descriptions = Descriptions();
    const quotesite::SourceDescription& description =
        *descriptions[(data[0] & 0x7f) % descriptions.size()];
    quotesite::FetchOutcome outcome;
    outcome.status = 200;
    outcome.requestSent = true;
    outcome.body =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QDate today(2026, 12, 15);
    if ((data[0] & 0x80) != 0 && description.history.given) {
        CheckHistory(quotesite::ReadHistoryAnswer(description, outcome, today), today);
        return 0;
    }
    const std::vector<QByteArray> asked = {"IBM", "ibm.us", "_SPX", "MSFT"};
    CheckQuotes(quotesite::ReadQuotesAnswer(description, outcome, asked), asked);
    return 0;
}
