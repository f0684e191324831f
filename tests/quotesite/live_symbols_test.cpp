// Each described source's own names for the symbols Ticklane asks for: the rules of its
// description, with the indices a source does not carry left unnamed (so a chain asks the next
// source), and its own forms of a symbol where it has them.
#include "quotesite/sources/SourceSymbols.h"
#include "tests/quotesite/SourceAnswers.h"

#include <gtest/gtest.h>

namespace {

// "NAME" or "NAME var=value"; empty when the source has no name for the symbol.
QByteArray NameOf(const char* source, const QByteArray& symbol) {
    const auto named = quotesite::SourceSymbolOf(sourcetest::BuiltIn(source), symbol);
    if (!named) {
        return {};
    }
    QByteArray text = named->name;
    for (const auto& [var, value] : named->vars) {
        text += " " + var + "=" + value;
    }
    return text;
}

TEST(SourceSymbols, EachSourceNamesIndicesAndShareClassesItsOwnWay) {
    struct Case {
        const char* ours;
        const char* stooq;  // empty: not known to the source
        const char* nasdaq;
        const char* cboe;
    };
    const Case cases[] = {
        {"^DJI", "^dji", "", ""},
        {"^GSPC", "^spx", "SPX class=index", "_SPX"},
        {"^IXIC", "^ndq", "COMP class=index", ""},
        {"^NDX", "^ndx", "NDX class=index", "_NDX"},
        {"^RUT", "", "RUT class=index", "_RUT"},
        {"^VIX", "", "", "_VIX"},
        {"^FOO", "", "", ""},
        {"IBM", "ibm.us", "IBM class=stocks", "IBM"},
        {"T", "t.us", "T class=stocks", "T"},
        {"BRK.B", "brk-b.us", "BRK.B class=stocks", "BRK.B"},
        {"BF-B", "bf-b.us", "BF-B class=stocks", "BF-B"},
        {"GOOGL", "googl.us", "GOOGL class=stocks", "GOOGL"},
        // Stooq's own forms of a share and an index.
        {"IBM.US", "ibm.us", "IBM.US class=stocks", "IBM.US"},
        {"BRK-B.US", "brk-b.us", "BRK-B.US class=stocks", "BRK-B.US"},
        {"^SPX", "^spx", "", ""},
        {"^DJI.US", "", "", ""},
        {".US", "", "", ""},
        {"A..B", "", "", ""},
        {"A.B.C", "", "", ""},
        {".A", "", "", ""},
        {"-A", "", "", ""},
        {"A-", "", "", ""},
        {"A&B", "", "", ""},
        {"<B>", "", "", ""},
        {"A B", "", "", ""},
        {"\xc3\x84"
         "B",
         "", "", ""},
        {"ABCDEFGHIJK", "", "", ""},
        {"", "", "", ""},
        // Shares of exchanges beyond the US: none of these serves them, so a chain asks the next.
        {"VOD.L", "", "", ""},
        {"MC.PA", "", "", ""},
        {"SHOP.TO", "", "", ""},
        {"7203.T", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ours);
        const QByteArray ours(c.ours);
        EXPECT_EQ(NameOf("stooq", ours), QByteArray(c.stooq));
        EXPECT_EQ(NameOf("nasdaq", ours), QByteArray(c.nasdaq));
        EXPECT_EQ(NameOf("cboe", ours), QByteArray(c.cboe));
        EXPECT_EQ(NameOf("tiingo", ours).isEmpty(), QByteArray(c.cboe).isEmpty() || ours[0] == '^')
            << NameOf("tiingo", ours).constData();
    }
    // The source of quotes beyond the US names them by their exchange.
    EXPECT_EQ(NameOf("twelvedata", "VOD.L"), "VOD:LSE");
    EXPECT_EQ(NameOf("twelvedata", "MC.PA"), "MC:Euronext");
    EXPECT_EQ(NameOf("twelvedata", "IBM"), "IBM");
}

}  // namespace
