// Pages sent again as written: only while the page they would be written as is the same.
#include "quotesite/pages/PageMemo.h"
#include "quotesite/pages/SiteAnswer.h"
#include "quotesite/sources/Listing.h"
#include "quotesite/sources/SimulatedSource.h"
#include "quotesite/sources/SourceChanges.h"

#include <gtest/gtest.h>

namespace {

using quotesite::QuoteBatch;
using quotesite::QuotePageKind;

const std::vector<QByteArray> kSymbols = {"IBM", "MSFT", "^DJI", "ZZZZ", "KO"};

const quotesite::Listing& TestListing() {
    static const quotesite::Listing listing =
        quotesite::LoadListing(QStringLiteral(TICKLANE_LISTINGS_FILE)).value();
    return listing;
}

QDateTime At(const char* text) {
    return quotesite::ParseClockText(QString::fromLatin1(text)).value();
}

QuoteBatch Batch(const char* when, QuotePageKind kind = QuotePageKind::RealTime) {
    return quotesite::SimulatedBatch(TestListing(), 1, At(when), kind, kSymbols);
}

QByteArray Written(QuotePageKind kind, const QuoteBatch& batch, const char* footNote,
                   bool chunked) {
    return quotesite::EncodeRawResponse(quotesite::QuotesAnswer(kind, batch, footNote), chunked);
}

TEST(PageMemo, SendsThePageAgainOnlyWhileItWouldBeWrittenTheSame) {
    quotesite::PageMemo memo;
    const QuotePageKind kind = QuotePageKind::RealTime;
    const QuoteBatch first = Batch("2026-12-15T14:30:05");
    const QByteArray sent = memo.response(kind, first, "note", true);
    EXPECT_EQ(sent, Written(kind, first, "note", true));
    EXPECT_EQ(memo.response(kind, first, "note", false), Written(kind, first, "note", false));

    // Later in the same minute, the same figures: the bytes already written go out again.
    QuoteBatch sameMinute = first;
    sameMinute.asOf = At("2026-12-15T14:30:59");
    EXPECT_TRUE(memo.response(kind, sameMinute, "note", true).isSharedWith(sent));

    // Anything the page shows that differs makes it written again, and right.
    QuoteBatch moved = first;
    moved.quotes[0].lastCents += 1;
    QuoteBatch troubled = first;
    troubled.source.trouble = "upstream down";
    QuoteBatch nextMinute = first;
    nextMinute.asOf = At("2026-12-15T14:31:00");
    for (const QuoteBatch* changed : {&moved, &troubled, &nextMinute}) {
        const QByteArray again = memo.response(kind, *changed, "note", true);
        EXPECT_FALSE(again.isSharedWith(sent));
        EXPECT_EQ(again, Written(kind, *changed, "note", true));
    }
    EXPECT_EQ(memo.response(kind, first, "other note", true),
              Written(kind, first, "other note", true));
    EXPECT_EQ(memo.response(QuotePageKind::Delayed, first, "note", true),
              Written(QuotePageKind::Delayed, first, "note", true));
}

TEST(PageMemo, ManyDistinctPagesAreEachWrittenRight) {
    quotesite::PageMemo memo;
    const QuoteBatch all = Batch("2026-12-15T14:30:00");
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 200; ++i) {
            QuoteBatch one = all;
            one.quotes.resize(1);
            one.quotes[0].symbol = "S" + QByteArray::number(i);
            ASSERT_EQ(memo.response(QuotePageKind::Delayed, one, "note", true),
                      Written(QuotePageKind::Delayed, one, "note", true))
                << i;
        }
    }
}

// The simulated source works a page's figures out once a minute: that is only right while the
// market moves once a minute, which this holds it to.
TEST(SimulatedMarket, MovesOnceAMinuteSoAPageItsFiguresMayBeReusedWithinIt) {
    for (const QuotePageKind kind : {QuotePageKind::Delayed, QuotePageKind::RealTime}) {
        const QuoteBatch start = Batch("2026-12-15T14:30:00.000", kind);
        const QuoteBatch end = Batch("2026-12-15T14:30:59.999", kind);
        EXPECT_TRUE(quotesite::WriteTheSamePage(start, end));
        EXPECT_FALSE(quotesite::WriteTheSamePage(start, Batch("2026-12-15T14:31:00.000", kind)));

        quotesite::SiteClock clock;
        clock.fixed = At("2026-12-15T14:30:40");
        quotesite::SimulatedSource source(TestListing(), 1, clock);
        for (int ask = 0; ask < 2; ++ask) {
            QuoteBatch answered;
            source.quotes(kind, kSymbols, [&](QuoteBatch batch) { answered = std::move(batch); });
            EXPECT_TRUE(quotesite::WriteTheSamePage(answered, start));
            EXPECT_EQ(answered.quotes, start.quotes);
            // So it stays as it is for as long as its minute: a fixed clock's never ends.
            EXPECT_GT(answered.steadyUntilMs, quotesite::SteadyNowMs() + 24 * 3600 * 1000);
        }
        quotesite::SimulatedSource live(TestListing(), 1, quotesite::SiteClock{});
        QuoteBatch answered;
        live.quotes(kind, kSymbols, [&](QuoteBatch batch) { answered = std::move(batch); });
        EXPECT_GT(answered.steadyUntilMs, quotesite::SteadyNowMs());
        EXPECT_LE(answered.steadyUntilMs, quotesite::SteadyNowMs() + 60 * 1000);
    }
}

}  // namespace
