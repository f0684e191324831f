// Each live source's own names for the symbols Ticklane asks for: one table per source, with
// the indices a source does not carry left unnamed (so a chain asks the next source).
#include "quotesite/sources/LiveSymbols.h"
#include "quotesite/sources/StooqSymbols.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveSymbols, EachSourceNamesIndicesAndShareClassesItsOwnWay) {
    struct Case {
        const char* ours;
        const char* stooq;   // empty: not known to the source
        const char* nasdaq;  // "NAME assetclass"
        const char* cboe;
    };
    const Case cases[] = {
        {"^DJI", "^dji", "", ""},
        {"^GSPC", "^spx", "SPX index", "_SPX"},
        {"^IXIC", "^ndq", "COMP index", ""},
        {"^NDX", "^ndx", "NDX index", "_NDX"},
        {"^RUT", "", "RUT index", "_RUT"},
        {"^VIX", "", "", "_VIX"},
        {"^FOO", "", "", ""},
        {"IBM", "ibm.us", "IBM stocks", "IBM"},
        {"BRK.B", "brk-b.us", "BRK.B stocks", "BRK.B"},
        {"BF-B", "bf-b.us", "BF-B stocks", "BF-B"},
        {"A..B", "", "", ""},
        {"A.B.C", "a-b-c.us", "", ""},
        {".A", "", "", ""},
        {"A-", "", "", ""},
        {"A&B", "", "", ""},
        {"ABCDEFGHIJK", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const QByteArray ours(c.ours);
        EXPECT_EQ(quotesite::StooqSymbol(ours), QByteArray(c.stooq)) << c.ours;
        const auto nasdaq = quotesite::NasdaqSymbol(ours);
        EXPECT_EQ(nasdaq ? nasdaq->symbol + " " + nasdaq->assetClass : QByteArray(),
                  QByteArray(c.nasdaq))
            << c.ours;
        EXPECT_EQ(quotesite::CboeSymbol(ours), QByteArray(c.cboe)) << c.ours;
    }
}

}  // namespace
