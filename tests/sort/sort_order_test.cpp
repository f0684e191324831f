#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/Collation.h"
#include "sort/SortAandR.h"
#include "sort/SortFixture.h"

using sorttest::MakeTable;
using sorttest::Quote;
using sorttest::RowId;
using sorttest::SymbolsOf;

namespace {

// After any sort every index still holds one whole quote (symbol, row text and percent change
// of the same original entry), and every quote is still there exactly once.
void ExpectQuotesKeptWhole(const quote::QuoteTable& table, const std::vector<Quote>& original) {
    std::vector<int> seen(original.size(), 0);
    for (size_t i = 0; i < original.size(); ++i) {
        const int id = RowId(table.Rows[i]);
        ASSERT_GE(id, 0);
        ASSERT_LT(static_cast<size_t>(id), original.size());
        ++seen[static_cast<size_t>(id)];
        EXPECT_EQ(std::string(table.Symbols[i]), original[static_cast<size_t>(id)].symbol)
            << "index " << i;
        const float pct = sorttest::PctOf(table, static_cast<int>(i));
        const float originalPct = original[static_cast<size_t>(id)].pctChange;
        EXPECT_TRUE(pct == originalPct || (std::isnan(pct) && std::isnan(originalPct)))
            << "index " << i;
        EXPECT_EQ(std::string(table.Rows[i].Text, 8).find(original[static_cast<size_t>(id)].symbol),
                  0u);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(original.size()));
}

void ExpectSortedBySymbol(const quote::QuoteTable& table, int rows) {
    for (int i = 0; i + 1 < rows; ++i) {
        EXPECT_LE(platform::CompareTextIgnoreCase(table.Symbols[i], table.Symbols[i + 1]), 0)
            << table.Symbols[i] << " before " << table.Symbols[i + 1];
    }
}

void ExpectSortedByChange(const quote::QuoteTable& table, int rows) {
    for (int i = 0; i + 1 < rows; ++i) {
        EXPECT_LE(sorttest::PctOf(table, i), sorttest::PctOf(table, i + 1)) << "index " << i;
    }
}

}  // namespace

TEST(SortOrder, SymbolsCaseInsensitiveWithIndicesFirst) {
    const std::vector<Quote> quotes = {{"abd", 1.0f}, {"^dji", -1.0f}, {"ABC", 0.0f}};
    auto table = MakeTable(quotes);
    sort::SortBySymbol(*table, 0, 2);
    EXPECT_EQ(SymbolsOf(*table, 3), (std::vector<std::string>{"^dji", "ABC", "abd"}));
    ExpectQuotesKeptWhole(*table, quotes);
}

TEST(SortOrder, PercentChangeAscending) {
    const std::vector<Quote> quotes = {{"A", -2.5f}, {"B", 0.0f}, {"C", 1.25f}, {"D", -0.5f}};
    auto table = MakeTable(quotes);
    sort::SortByChange(*table, 0, 3);
    EXPECT_EQ(SymbolsOf(*table, 4), (std::vector<std::string>{"A", "D", "B", "C"}));
    ExpectQuotesKeptWhole(*table, quotes);
}

// Rows without a percent change (N/A) go after every figure, whatever their place before.
TEST(SortOrder, RowsWithoutAPercentChangeSortLast) {
    const float none = std::nanf("");
    const std::vector<Quote> quotes = {{"A", none},  {"B", 1.0f}, {"C", none},
                                       {"D", -1.0f}, {"E", 0.0f}, {"F", none}};
    auto table = MakeTable(quotes);
    sort::SortByChange(*table, 0, 5);
    const std::vector<std::string> order = SymbolsOf(*table, 6);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"D", "E", "B"}));
    for (int i = 3; i < 6; ++i) {
        EXPECT_TRUE(std::isnan(sorttest::PctOf(*table, i))) << order[static_cast<size_t>(i)];
    }
}

TEST(SortOrder, EmptyAndSingleRangesChangeNothing) {
    const std::vector<Quote> quotes = {{"ZZ", 3.0f}, {"AA", -3.0f}};
    auto table = MakeTable(quotes);
    sort::SortBySymbol(*table, 0, -1);
    sort::SortByChange(*table, 0, -1);
    sort::SortBySymbol(*table, 1, 1);
    sort::SortByChange(*table, 0, 0);
    EXPECT_EQ(SymbolsOf(*table, 2), (std::vector<std::string>{"ZZ", "AA"}));
    ExpectQuotesKeptWhole(*table, quotes);
}

TEST(SortOrder, SubRangeLeavesTheRestAlone) {
    const std::vector<Quote> quotes = {
        {"E", 5.0f}, {"D", 4.0f}, {"C", 3.0f}, {"B", 2.0f}, {"A", 1.0f}};
    auto table = MakeTable(quotes);
    sort::SortBySymbol(*table, 1, 3);
    EXPECT_EQ(SymbolsOf(*table, 5), (std::vector<std::string>{"E", "B", "C", "D", "A"}));
    ExpectQuotesKeptWhole(*table, quotes);
}

// Full tables in the shapes that trouble a quicksort: many equal keys, already sorted,
// reversed, all equal, a few distinct keys in mixed case.
TEST(SortOrder, FullTablesOfEveryShapeSortAndStayWhole) {
    const int n = quote::kTableCapacity;
    std::mt19937 random(12345);
    const std::vector<std::string> fewSymbols = {"IBM", "ibm", "^DJI", "MSFT", "a", "A", "ZZZZZ"};
    const std::vector<float> fewChanges = {-1.5f, 0.0f, 0.0f, 2.25f, -0.01f};

    struct Shape {
        const char* name;
        std::vector<Quote> quotes;
    };
    std::vector<Shape> shapes;
    {
        Shape s{"few keys", {}};
        for (int i = 0; i < n; ++i) {
            s.quotes.push_back({fewSymbols[random() % fewSymbols.size()],
                                fewChanges[random() % fewChanges.size()]});
        }
        shapes.push_back(s);
    }
    {
        Shape s{"all equal", {}};
        for (int i = 0; i < n; ++i) {
            s.quotes.push_back({i % 2 ? "abc" : "ABC", 0.0f});
        }
        shapes.push_back(s);
    }
    {
        Shape ascending{"ascending", {}};
        Shape descending{"descending", {}};
        for (int i = 0; i < n; ++i) {
            char symbol[8];
            std::snprintf(symbol, sizeof symbol, "S%04d", i);
            ascending.quotes.push_back({symbol, static_cast<float>(i) / 100.0f - 20.0f});
            std::snprintf(symbol, sizeof symbol, "S%04d", n - i);
            descending.quotes.push_back({symbol, 20.0f - static_cast<float>(i) / 100.0f});
        }
        shapes.push_back(ascending);
        shapes.push_back(descending);
    }
    {
        Shape s{"random", {}};
        const std::string letters =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz^.-0123456789";
        for (int i = 0; i < n; ++i) {
            std::string symbol;
            const size_t length = 1 + random() % 5;
            for (size_t k = 0; k < length; ++k) {
                symbol += letters[random() % letters.size()];
            }
            s.quotes.push_back(
                {symbol, static_cast<float>(static_cast<int>(random() % 4001) - 2000) / 100.0f});
        }
        shapes.push_back(s);
    }

    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        auto bySymbol = MakeTable(shape.quotes);
        sort::SortBySymbol(*bySymbol, 0, n - 1);
        ExpectSortedBySymbol(*bySymbol, n);
        ExpectQuotesKeptWhole(*bySymbol, shape.quotes);

        auto byChange = MakeTable(shape.quotes);
        sort::SortByChange(*byChange, 0, n - 1);
        ExpectSortedByChange(*byChange, n);
        ExpectQuotesKeptWhole(*byChange, shape.quotes);
    }
}
