#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quote/RequestPath.h"

namespace {

struct Symbols {
    char symbolSlots[quote::kTableCapacity][quote::kSlotSize] = {};
};

std::unique_ptr<Symbols> Fill(const std::vector<std::string>& symbols) {
    auto table = std::make_unique<Symbols>();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        std::strncpy(table->symbolSlots[i], symbols[i].c_str(), quote::kSlotMaxLength);
    }
    return table;
}

std::vector<std::string> NumberedSymbols(int count) {
    std::vector<std::string> symbols;
    for (int i = 0; i < count; ++i) {
        symbols.push_back("S" + std::to_string(i));
    }
    return symbols;
}

TEST(RequestPathTest, BatchesOfTwentyWithTheDummyAfterALoneSymbol) {
    struct Case {
        std::vector<std::string> symbols;
        int batch;
        const char* suffix;
        std::string expected;
        int slotsLookedAt;
    };
    const auto twentyOne = NumberedSymbols(21);
    std::string firstTwenty = "/q/cq?s=S0";
    for (int i = 1; i < 20; ++i) {
        firstTwenty += ",S" + std::to_string(i);
    }
    const Case cases[] = {
        {{"IBM", "MSFT", "T"}, 0, quote::kDelayedPathSuffix, "/q/cq?s=IBM,MSFT,T&d=v1", 4},
        {{"IBM"}, 0, quote::kDelayedPathSuffix, "/q/cq?s=IBM,xxxx&d=v1", 2},
        {{"IBM"}, 0, quote::kRtPathSuffix, "/q/cq?s=IBM,xxxx&d=e", 2},
        {twentyOne, 0, quote::kDelayedPathSuffix, firstTwenty + "&d=v1", 20},
        {twentyOne, 1, quote::kDelayedPathSuffix, "/q/cq?s=S20,xxxx&d=v1", 2},
        {twentyOne, 1, quote::kRtPathSuffix, "/q/cq?s=S20,xxxx&d=e", 2},
        {NumberedSymbols(20), 1, quote::kDelayedPathSuffix, "", 1},
        {{}, 0, quote::kDelayedPathSuffix, "", 1},
        {{"IBM", "", "T"}, 0, quote::kDelayedPathSuffix, "/q/cq?s=IBM,xxxx&d=v1", 2},
        {{"IBM", "MSFT", "", "T"}, 0, quote::kDelayedPathSuffix, "/q/cq?s=IBM,MSFT&d=v1", 3},
        {{"IBM", "\xff"}, 0, quote::kDelayedPathSuffix, "/q/cq?s=IBM,xxxx&d=v1", 2},
    };
    // The loaders build every batch into one path kept for the load: nothing of the previous
    // batch may show through.
    quote::RequestPath reused;
    for (const Case& c : cases) {
        const auto table = Fill(c.symbols);
        const quote::RequestPath path =
            quote::BuildRequestPath(table->symbolSlots, c.batch, c.suffix);
        EXPECT_EQ(path.path, c.expected) << c.expected;
        EXPECT_EQ(path.slotsLookedAt, c.slotsLookedAt) << c.expected;
        quote::BuildRequestPath(table->symbolSlots, c.batch, c.suffix, reused);
        EXPECT_EQ(reused.path, c.expected) << "reused: " << c.expected;
        EXPECT_EQ(reused.slotsLookedAt, c.slotsLookedAt) << "reused: " << c.expected;
    }
}

TEST(RequestPathTest, LastBatchOfTheRequestedSlots) {
    const auto table = Fill(NumberedSymbols(2001));
    std::string expected = "/q/cq?s=S1980";
    for (int i = 1981; i < 2000; ++i) {
        expected += ",S" + std::to_string(i);
    }
    EXPECT_EQ(quote::BuildRequestPath(table->symbolSlots, 99, quote::kDelayedPathSuffix).path,
              expected + "&d=v1");
}

TEST(RequestPathTest, CommaTidy) {
    struct Case {
        std::string path;
        std::string tidied;
    };
    const Case cases[] = {
        {"/q/cq?s=IBM,T,", "/q/cq?s=IBM,T"}, {"/q/cq?s=A,,B,", "/q/cq?s=A"},
        {"/q/cq?s=,,B,", "/q/cq?s="},        {"/q/cq?s=A,,B,,C,", "/q/cq?s=A"},
        {"/q/cq,,s=A,", "/q/cq,,s=A"},  // a pair before position 9 is left alone
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        quote::TidyCommas(path);
        EXPECT_EQ(path, c.tidied) << c.path;
    }
}

TEST(RequestPathTest, SymbolsCannotShapeTheRequest) {
    struct Case {
        std::string symbol;
        std::string encoded;
    };
    const Case cases[] = {
        {"^DJI", "%5EDJI"},   {"A B", "A%20B"},   {"A&d=e", "A%26d%3De"},
        {"50%", "50%25"},     {"A?", "A%3F"},     {"A/B", "A%2FB"},
        {"#A", "%23A"},       {"A\rB", "A%0DB"},  {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
        {"A,,B", "A%2C%2CB"}, {"BRK-B", "BRK-B"}, {"BF.B", "BF.B"},
        {"A_~", "A_~"},       {"\n", "%0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quote::EncodeSymbol(c.symbol.c_str()), c.encoded) << c.encoded;
        const auto table = Fill({c.symbol, "IBM"});
        const std::string path =
            quote::BuildRequestPath(table->symbolSlots, 0, quote::kDelayedPathSuffix).path;
        EXPECT_EQ(path.find_first_of(" \r\n"), std::string::npos) << path;
        EXPECT_TRUE(path.ends_with(",IBM&d=v1")) << path;
    }
}

}  // namespace
