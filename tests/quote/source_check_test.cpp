// What Ticklane reads of `quotesite --check-sources --tsv`, the words the dialog shows for each
// source, the symbol it asks, and the checks on the keys a user types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quote/SourceCheck.h"
#include "quote/SourceKeys.h"
#include "support/TestSupport.h"

namespace {

using quote::CheckResult;

TEST(SourceCheckTable, ReadsEveryLineInOrderWithItsWordsAndHidesAKey) {
    const quote::SourceKeys keys{{"stooq", "s3cret"}};
    const platform::Result<std::vector<quote::SourceCheckRow>> table = quote::ParseSourceCheck(
        "cboe\tanswered\t312\tIBM 150.12 at 11:07am ET\n"
        "nasdaq\trefused\t95\tNasdaq refuses programs (HTTP 403 Access Denied)\r\n"
        "\n"
        "stooq\tfailed\t40\tstooq.com said 401 to https://stooq.com/q/l/?apikey=s3cret\n"
        "tiingo\tnot_asked\t\tno key: add it in Options > Quote Source\n"
        "twelvedata\tnot_known\t18\t\n"
        "extra\tunreachable\t10000\tno answer in 10 s",
        keys);
    ASSERT_TRUE(table) << table.error();
    const struct {
        const char* source;
        CheckResult result;
        const char* words;
    } expected[] = {
        {"cboe", CheckResult::Answered, "answered in 312 ms"},
        {"nasdaq", CheckResult::Refused,
         "refused: Nasdaq refuses programs (HTTP 403 Access Denied)"},
        {"stooq", CheckResult::Failed,
         "failed: stooq.com said 401 to https://stooq.com/q/l/?apikey=***"},
        {"tiingo", CheckResult::NotAsked, "not asked (no key: add it in Options > Quote Source)"},
        {"twelvedata", CheckResult::NotKnown, "does not know KO"},
        {"extra", CheckResult::Unreachable, "unreachable: no answer in 10 s"},
    };
    ASSERT_EQ(table.value().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const quote::SourceCheckRow& row = table.value()[i];
        SCOPED_TRACE(row.source);
        EXPECT_EQ(row.source, expected[i].source);
        EXPECT_EQ(row.result, expected[i].result);
        EXPECT_EQ(quote::CheckResultText(row, "KO"), expected[i].words);
    }
    EXPECT_FALSE(table.value()[3].ms) << "a source not asked took no time";
    quote::SourceCheckRow bare{"x", CheckResult::NotAsked, std::nullopt, ""};
    EXPECT_EQ(quote::CheckResultText(bare, "KO"), "not asked (no key)");
}

TEST(SourceCheckTable, ATableThatCannotBeReadIsRefusedWithItsLine) {
    const struct {
        const char* tsv;
        const char* reason;
    } cases[] = {
        {"", "no source was named"},
        {"\n\n", "no source was named"},
        {"cboe answered 12 quote\n", "line 1: 4 fields separated by tabs were expected, not 1"},
        {"cboe\tanswered\t12\n", "line 1: 4 fields separated by tabs were expected, not 3"},
        {"cboe\tanswered\t12\tx\ty\n", "line 1: 4 fields separated by tabs were expected, not 5"},
        {"cboe\tanswered\t1\tok\n\tfailed\t1\tx\n", "line 2: no source name"},
        {"cboe\tANSWERED\t1\tok\n", "line 1: not a result: ANSWERED"},
        {"cboe\tanswered\t-1\tok\n", "line 1: not a time in milliseconds"},
        {"cboe\tanswered\t12345678\tok\n", "line 1: not a time in milliseconds"},
        {"NAME\tRESULT\tMS\tDETAIL\n", "line 1: not a result: RESULT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tsv);
        const auto table = quote::ParseSourceCheck(c.tsv, {});
        EXPECT_FALSE(table);
        EXPECT_EQ(table.error(), c.reason);
    }
}

TEST(SourceCheckTable, TheCheckRunsThePrivateSitesSourceWithItsKeysFolder) {
    EXPECT_EQ(
        quote::SourceCheckArguments("live", "/run/user/1/ticklane-keys-x", "IBM"),
        (std::vector<std::string>{"--source", "live", "--keys-dir", "/run/user/1/ticklane-keys-x",
                                  "--check-sources", "IBM", "--tsv"}));
    EXPECT_EQ(
        quote::SourceCheckArguments("simulated", "", "KO"),
        (std::vector<std::string>{"--source", "simulated", "--check-sources", "KO", "--tsv"}));
}

TEST(SourceCheckSymbol, IsThePortfoliosFirstShareElseItsFirstIndexOrIbm) {
    testsupport::TempDir folder;
    const struct {
        const char* label;
        const char* text;  // nullptr: no such file
        const char* symbol;
    } cases[] = {
        {"first line", "KO\nIBM\n", "KO"},
        {"blank lines and blanks first", "\n  \r\n msft \r\nKO\n", "msft"},
        {"index", "^DJI\n", "^DJI"},
        // Few sources quote an index: a share says more of the chain.
        {"a share after the indices", "^DJI\n^IXIC\nKO\n", "KO"},
        {"empty file", "", "IBM"},
        {"only blank lines", "\n\n \n", "IBM"},
        {"no such file", nullptr, "IBM"},
        {"could be taken for an option", "--keys-dir\nKO\n", "IBM"},
        {"a blank inside", "K O\n", "IBM"},
        {"too long for a symbol", "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n", "IBM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder.file(std::string(c.label) + ".txt");
        if (c.text != nullptr) {
            folder.write(std::string(c.label) + ".txt", c.text);
        }
        EXPECT_EQ(quote::FirstPortfolioSymbol(path), c.symbol);
    }
}

TEST(SourceKeyText, ATypedKeyLosesItsBlanksAndMustBeOnePrintableWord) {
    const struct {
        const char* label;
        std::string typed;
        bool ok;
        const char* key;
    } cases[] = {
        {"plain", "abc123DEF", true, "abc123DEF"},
        {"pasted with a line end and blanks", "  abc-123_x.y \r\n", true, "abc-123_x.y"},
        {"empty: no key", "", true, ""},
        {"only blanks: no key", " \t\n", true, ""},
        {"a blank inside", "abc 123", false, ""},
        {"a line break inside", "abc\n123", false, ""},
        {"a control character", "abc\x01", false, ""},
        {"beyond ASCII", "abc\xc3\xa9", false, ""},
        {"as long as allowed", std::string(quote::kMaxSourceKeyChars, 'k'), true, nullptr},
        {"longer", std::string(quote::kMaxSourceKeyChars + 1, 'k'), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const platform::Result<std::string> key = quote::CleanSourceKey(c.typed);
        ASSERT_EQ(key.ok(), c.ok) << key.error();
        if (c.ok && c.key != nullptr) {
            EXPECT_EQ(key.value(), c.key);
        }
        if (!c.ok) {
            EXPECT_EQ(key.error().find("abc"), std::string::npos) << "the reason holds no key";
        }
    }
}

TEST(SourceKeyText, TheSourcesThatMayAskAKeyedSource) {
    const struct {
        const char* source;
        bool usesKeys;
    } cases[] = {
        {"live", true},       {"stooq", true},         {"cboe,stooq", true},
        {"tiingo", true},     {"twelvedata", true},    {"cboe,nasdaq", false},
        {"simulated", false}, {"csv:/p/stooq", false}, {"stooqx", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quote::SourceUsesKeys(c.source), c.usesKeys) << c.source;
    }
    EXPECT_EQ(quote::MaskKeys("a=K1&b=K2K1", {{"stooq", "K1"}, {"tiingo", "K2"}, {"x", ""}}),
              "a=***&b=******");
}

}  // namespace
