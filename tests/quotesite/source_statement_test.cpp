// The source statement that opens every page: the site's writer and Ticklane's reader as one
// table, each case written into a page body and read back.
#include "quote/SourceStatement.h"
#include "quotesite/pages/QuotePages.h"
#include "quotesite/pages/SourceStatement.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr char kPageRest[] = "<html><head><title>Quotes</title></head><body>...</body></html>";

quote::SourceStatement Read(const QByteArray& received) {
    return quote::ReadSourceStatement(received.constData(), static_cast<int>(received.size()));
}

struct WrittenCase {
    const char* label;
    quotesite::PageSource source;
    std::vector<QByteArray> unavailable;
    std::vector<QByteArray> delisted;
    quote::SourceKind kind;
    std::string name;
    std::string trouble;
};

TEST(SourceStatement, EveryKindWrittenIsReadBack) {
    const WrittenCase cases[] = {
        {"simulated",
         {"simulated", "Simulated market", "", 0},
         {},
         {"LEH"},
         quote::SourceKind::Simulated,
         "Simulated market",
         ""},
        {"live, no trouble",
         {"live", "Stooq", "", 0},
         {},
         {},
         quote::SourceKind::Live,
         "Stooq",
         ""},
        {"live in trouble",
         {"live", "Stooq", "stooq.com unreachable since 4:02pm ET: time-out", 2},
         {"IBM", "BRK.B", "^DJI"},
         {},
         quote::SourceKind::Live,
         "Stooq",
         "stooq.com unreachable since 4:02pm ET: time-out"},
        {"file with odd characters",
         {"file", "my <prices> \"q4\" -- 50%, sym<bol.csv", "cannot read it: it is gone", 0},
         {},
         {},
         quote::SourceKind::File,
         "my <prices> \"q4\" -- 50%, sym<bol.csv",
         "cannot read it: it is gone"},
    };
    for (const WrittenCase& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray body;
        quotesite::AppendSourceStatement(body, c.source, c.unavailable, c.delisted);
        // The parsers' page features never appear inside it: no tag, quote, blank run or "--".
        const QByteArray inner = body.mid(16, body.size() - 16 - 4);
        EXPECT_FALSE(inner.contains('<') || inner.contains('>') || inner.contains('"') ||
                     inner.contains("--"))
            << inner.toStdString();
        const quote::SourceStatement read = Read(QByteArray(body + kPageRest));
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.name, c.name);
        EXPECT_EQ(read.trouble, c.trouble);
        EXPECT_EQ(read.cached, c.source.cached);
        ASSERT_EQ(read.unavailable.size(), c.unavailable.size());
        for (size_t i = 0; i < c.unavailable.size(); ++i) {
            EXPECT_EQ(read.unavailable[i], c.unavailable[i].toStdString());
        }
        ASSERT_EQ(read.delisted.size(), c.delisted.size());
    }
}

TEST(SourceStatement, PagesWithoutAReadableStatementAreOfUnknownSource) {
    const struct {
        const char* label;
        QByteArray received;
    } cases[] = {
        {"no statement (an older or foreign site)", QByteArray(kPageRest)},
        {"never closed", QByteArray("<!--quote-source kind=live name=Stooq")},
        {"kind not known", QByteArray("<!--quote-source kind=magic name=X -->")},
        {"no name", QByteArray("<!--quote-source kind=live -->")},
        {"bad escape", QByteArray("<!--quote-source kind=live name=St%zzooq -->")},
        {"empty list item",
         QByteArray("<!--quote-source kind=live name=S unavailable=IBM,,KO -->")},
        {"a pair without a value", QByteArray("<!--quote-source kind=live name=S cached -->")},
        {"too far into the page",
         QByteArray(QByteArray(3000, 'x') + "<!--quote-source kind=live name=Stooq -->")},
        {"empty page", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const quote::SourceStatement read = Read(c.received);
        EXPECT_EQ(read.kind, quote::SourceKind::Unknown);
        EXPECT_TRUE(read.name.empty());
        EXPECT_TRUE(read.unavailable.empty());
    }
}

TEST(SourceStatement, ItsTextsAreCleanedOfControlsAndLaterKeysAreIgnored) {
    // An escape sequence, a line break and a one-character CSI in UTF-8 must never reach a
    // terminal; a key of a later site is skipped.
    const QByteArray received =
        "<!--quote-source kind=file name=%1B%5B31mprices.csv future=1 "
        "trouble=line%0Atwo%C2%9B2J%FF unavailable=K%07O -->" +
        QByteArray(kPageRest);
    const quote::SourceStatement read = Read(received);
    EXPECT_EQ(read.kind, quote::SourceKind::File);
    EXPECT_EQ(read.name, " [31mprices.csv");
    EXPECT_EQ(read.trouble, "line two 2J?");
    ASSERT_EQ(read.unavailable.size(), 1u);
    EXPECT_EQ(read.unavailable[0], "K O");
}

TEST(SourceStatement, ALongListStaysWithinItsBound) {
    std::vector<QByteArray> symbols;
    for (int i = 0; i < 200; ++i) {
        symbols.push_back("S%" + QByteArray::number(i) + "<LONG>SYMBOL");
    }
    QByteArray body;
    quotesite::AppendSourceStatement(body, {"live", "Stooq", QByteArray(500, 't'), 0}, symbols);
    EXPECT_LE(body.size(), quotesite::kMaxStatementBytes);
    const quote::SourceStatement read = Read(QByteArray(body + kPageRest));
    EXPECT_EQ(read.kind, quote::SourceKind::Live);
    EXPECT_EQ(read.trouble.size(), static_cast<size_t>(quotesite::kMaxTroubleChars));
    EXPECT_FALSE(read.unavailable.empty());
    EXPECT_EQ(read.unavailable.front(), "S%0<LONG>SYMBOL");
}

}  // namespace

namespace {

// Each quote's currency, where its source gives it, is stated with the source, where the page
// scanners never look; the rows themselves are unchanged, and Ticklane's reader reads the rest
// of the statement as before.
TEST(SourceStatement, EachQuotesCurrencyIsStatedWhereTheScannersNeverLook) {
    quotesite::QuoteBatch batch;
    batch.asOf = QDateTime(QDate(2026, 12, 16), QTime(16, 30), QTimeZone::utc());
    batch.source = {"live", "Twelve Data", "", 0};
    for (const auto& [symbol, currency] : std::vector<std::pair<QByteArray, QByteArray>>{
             {"IBM", "USD"}, {"VOD.L", "GBp"}, {"MSFT", ""}}) {
        quotesite::QuoteFigures figures;
        figures.symbol = symbol;
        figures.name = symbol;
        figures.state = quotesite::QuoteState::Trades;
        figures.lastCents = 7186;
        figures.currency = currency;
        batch.quotes.push_back(figures);
    }
    for (const quotesite::QuotePageKind kind :
         {quotesite::QuotePageKind::Delayed, quotesite::QuotePageKind::RealTime}) {
        const QByteArray page = quotesite::BuildQuotePage(kind, batch, "");
        const qsizetype end = page.indexOf(" -->");
        ASSERT_GT(end, 0);
        EXPECT_TRUE(page.left(end).endsWith(" currency=IBM%3AUSD,VOD.L%3AGBp"))
            << page.left(end + 4).toStdString();
        EXPECT_FALSE(page.mid(end).contains("GBp")) << "never in a row";
        const quote::SourceStatement read = Read(page);
        EXPECT_EQ(read.kind, quote::SourceKind::Live);
        EXPECT_EQ(read.name, "Twelve Data");
    }
}

}  // namespace
