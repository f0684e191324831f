// Every kind of quote the site writes leaves room for the next symbol: a reader moves a fixed
// 100 bytes past each symbol it finds (or fails to find) before looking for the next one. Pages
// are written by the site's page writer, sent as the site sends them, and read by the real
// delayed and real-time parsers.
#include "quote/DelayedParser.h"
#include "quote/RecordingViews.h"
#include "quote/RtParser.h"
#include "quotesite/SiteClock.h"
#include "quotesite/pages/QuotePages.h"
#include "quotesite/pages/SiteAnswer.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/SimulatedSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quotesite::QuoteFigures;
using quotesite::QuotePageKind;
using quotesite::QuoteState;

// Symbols of every length; neither set shares a prefix with the other.
const std::vector<QByteArray> kFirst = {"Q", "QW", "QWE", "QWER", "QWERT"};
const std::vector<QByteArray> kNext = {"Z", "ZY", "ZYX", "ZYXW", "ZYXWV"};

// The shortest figures of each kind: small numbers, no time, and no bid, ask or after-hours.
QuoteFigures Figures(const QByteArray& symbol, QuoteState state) {
    QuoteFigures figures;
    figures.symbol = symbol;
    figures.state = state;
    figures.lastCents = 1;
    figures.previousCloseCents = 1;
    return figures;
}

// The whole HTTP answer for a page of these figures.
std::string Answer(QuotePageKind kind, const std::vector<QuoteFigures>& quotes) {
    quotesite::QuoteBatch batch;
    batch.asOf = quotesite::ParseClockText(QStringLiteral("2026-12-15T14:30:00")).value();
    batch.quotes = quotes;
    return quotesite::EncodeRawResponse(quotesite::QuotesAnswer(kind, batch, "")).toStdString();
}

template <typename Table>
void FillSymbols(Table& table, const std::vector<QByteArray>& symbols) {
    for (size_t i = 0; i < symbols.size(); ++i) {
        qstrncpy(table.Symbols[i], symbols[i].constData(), sizeof table.Symbols[i]);
        table.SymbolLengths[i] = static_cast<std::int32_t>(symbols[i].size());
    }
}

// The symbol column of each row the delayed parser makes of the page.
std::vector<std::string> DelayedRows(std::string page, const std::vector<QByteArray>& symbols) {
    auto table = std::make_unique<quote::QuoteTable>();
    FillSymbols(*table, symbols);
    quote::DelayedParserState state;
    std::int32_t rows = 0;
    testsupport::RecordingDelayedView view;
    quote::ParseQuotePage(state, page.data(), static_cast<int>(page.size()), 0, *table, rows,
                          nullptr, view);
    std::vector<std::string> texts;
    for (const auto& row : view.rows) {
        texts.push_back(row.text);
    }
    return texts;
}

std::vector<std::string> RealTimeRows(std::string page, const std::vector<QByteArray>& symbols) {
    auto table = std::make_unique<quote::RtQuoteTable>();
    FillSymbols(*table, symbols);
    quote::RtParserState state;
    std::int32_t rows = 0;
    testsupport::RecordingRtView view;
    quote::ParseRtQuotePage(state, page.data(), static_cast<int>(page.size()), 0, *table, rows,
                            nullptr, view);
    std::vector<std::string> texts;
    for (const auto& row : view.rows) {
        texts.push_back(row.text);
    }
    return texts;
}

bool Found(const std::string& row) {
    // "symbol not found" on both pages; the delayed row spreads it over two fields.
    return row.find("symbol not") == std::string::npos;
}

TEST(QuoteSpacing, EveryKindOfQuoteLeavesTheNextSymbolWithinReach) {
    struct Kind {
        const char* name;
        QuoteState state;  // NotKnown: the filler of a symbol the site does not list
    };
    const Kind kinds[] = {{"listed", QuoteState::Trades},
                          {"delisted", QuoteState::Delisted},
                          {"no trade today", QuoteState::NoTradeToday},
                          {"not listed", QuoteState::NotKnown}};
    for (const QuotePageKind page : {QuotePageKind::Delayed, QuotePageKind::RealTime}) {
        for (const Kind& kind : kinds) {
            for (const QByteArray& first : kFirst) {
                for (const QByteArray& next : kNext) {
                    SCOPED_TRACE(std::string(page == QuotePageKind::Delayed ? "d=v1 " : "d=e ") +
                                 kind.name + " " + first.toStdString() + " before " +
                                 next.toStdString());
                    // The kind twice in a row, so fillers and short rows add up, then a
                    // listed symbol.
                    const QByteArray again = first + "X";
                    const std::vector<QByteArray> symbols = {first, again.left(5), next};
                    const std::string answer = Answer(
                        page, {Figures(symbols[0], kind.state), Figures(symbols[1], kind.state),
                               Figures(next, QuoteState::Trades)});
                    const std::vector<std::string> rows = page == QuotePageKind::Delayed
                                                              ? DelayedRows(answer, symbols)
                                                              : RealTimeRows(answer, symbols);
                    ASSERT_EQ(rows.size(), 3u);
                    const bool listed = kind.state != QuoteState::NotKnown;
                    EXPECT_EQ(Found(rows[0]), listed) << rows[0];
                    EXPECT_EQ(Found(rows[1]), listed) << rows[1];
                    EXPECT_TRUE(Found(rows[2])) << rows[2];
                    EXPECT_EQ(rows[2].substr(0, next.size()), next.toStdString()) << rows[2];
                }
            }
        }
    }
}

// The case that showed the fault: delisted symbols between listed ones on the shipped listing.
TEST(QuoteSpacing, DelistedSymbolsOfTheListingKeepTheirNeighbours) {
    const platform::Result<quotesite::Listing> loaded =
        quotesite::LoadListing(QStringLiteral(TICKLANE_LISTINGS_FILE));
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const QDateTime now = quotesite::ParseClockText(QStringLiteral("2026-12-15T14:30:00")).value();
    const std::vector<QByteArray> symbols = {"TWTR", "MSFT",  "LEH", "T",   "Q",
                                             "GE",   "ENRNQ", "IBM", "BSC", "KO"};
    for (const QuotePageKind page : {QuotePageKind::Delayed, QuotePageKind::RealTime}) {
        const std::string answer =
            quotesite::EncodeRawResponse(
                quotesite::QuotesAnswer(
                    page, quotesite::SimulatedBatch(loaded.value(), 1, now, page, symbols), ""))
                .toStdString();
        const std::vector<std::string> rows = page == QuotePageKind::Delayed
                                                  ? DelayedRows(answer, symbols)
                                                  : RealTimeRows(answer, symbols);
        ASSERT_EQ(rows.size(), symbols.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(Found(rows[i])) << rows[i];
            EXPECT_EQ(rows[i].substr(0, symbols[i].size()), symbols[i].toStdString());
        }
    }
}

}  // namespace
