#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sort/SortAandR.h"
#include "sort/SortFixture.h"

using sorttest::MakeTable;
using sorttest::Quote;
using sorttest::RecordingView;

namespace {

// Line i of the row store and grid row i both show row text i, in its colour.
void ExpectViewsMirrorTable(const quote::QuoteTable& table, const RecordingView& view, int rows) {
    ASSERT_EQ(view.lines.size(), static_cast<size_t>(rows));
    ASSERT_EQ(view.gridWrites.size(), static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        EXPECT_EQ(view.lines[static_cast<size_t>(i)].text, std::string(table.Rows[i].Text));
        EXPECT_EQ(view.lines[static_cast<size_t>(i)].colour,
                  sorttest::PctOf(table, i) >= 0 ? quote::kColourGreen : quote::kColourRed);
        EXPECT_EQ(view.gridWrites[static_cast<size_t>(i)].first, i);
        EXPECT_EQ(view.gridWrites[static_cast<size_t>(i)].second, std::string(table.Rows[i].Text));
    }
}

}  // namespace

TEST(ShowSortedQuotes, ChangeOrderWithRedAndGreenLines) {
    auto table = MakeTable({{"A", -2.5f}, {"B", 0.0f}, {"C", 1.25f}, {"D", -0.5f}});
    RecordingView view;
    sort::AutomaticSortByChange(*table, view);
    EXPECT_EQ(view.clears, 1);
    ExpectViewsMirrorTable(*table, view, 4);
    const std::vector<std::uint32_t> colours = {quote::kColourRed, quote::kColourRed,
                                                quote::kColourGreen, quote::kColourGreen};
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_EQ(view.lines[i].colour, colours[i]) << "line " << i;
    }
    EXPECT_EQ(sorttest::PctOf(*table, 1), -0.5f);
    EXPECT_EQ(sorttest::PctOf(*table, 2), 0.0f);
}

TEST(ShowSortedQuotes, RepaintsEachRowOnlyWhenAsked) {
    auto table = MakeTable({{"B", 1.0f}, {"A", -1.0f}, {"C", 0.0f}});
    RecordingView eager;
    sort::ShowSortedQuotes(*table, eager, true);
    EXPECT_EQ(eager.repaints, 3);
    RecordingView lazy;
    sort::ShowSortedQuotes(*table, lazy, false);
    EXPECT_EQ(lazy.repaints, 0);
    ExpectViewsMirrorTable(*table, lazy, 3);
}

TEST(ShowSortedQuotes, EmptyTableWritesNothingAndOneRowIsRewritten) {
    auto empty = MakeTable({});
    RecordingView emptyView;
    sort::AutomaticSortBySymbol(*empty, emptyView);
    EXPECT_EQ(emptyView.clears, 1);
    EXPECT_TRUE(emptyView.lines.empty());
    EXPECT_TRUE(emptyView.gridWrites.empty());
    EXPECT_EQ(emptyView.repaints, 0);

    auto one = MakeTable({{"IBM", -0.75f}});
    const quote::QuoteRow before = one->Rows[0];
    RecordingView oneView;
    sort::AutomaticSortBySymbol(*one, oneView);
    EXPECT_EQ(std::memcmp(&before, &one->Rows[0], sizeof before), 0);
    ExpectViewsMirrorTable(*one, oneView, 1);
    EXPECT_EQ(oneView.lines[0].colour, quote::kColourRed);
}

// Entries beyond the rows the last load stored are left over from an earlier, longer load:
// they are neither sorted in nor shown.
TEST(ShowSortedQuotes, StaleEntriesBeyondStoredRowsStayOut) {
    auto table =
        MakeTable({{"ZZ", 4.0f}, {"MM", 1.0f}, {"BB", 2.0f}, {"AA", -9.0f}, {"^X", -99.0f}});
    table->RowsStored = 3;
    const auto before = std::make_unique<quote::QuoteTable>(*table);
    for (bool bySymbol : {true, false}) {
        SCOPED_TRACE(bySymbol ? "by symbol" : "by change");
        RecordingView view;
        if (bySymbol) {
            sort::AutomaticSortBySymbol(*table, view);
            EXPECT_EQ(sorttest::SymbolsOf(*table, 3), (std::vector<std::string>{"BB", "MM", "ZZ"}));
        } else {
            sort::AutomaticSortByChange(*table, view);
            EXPECT_EQ(sorttest::SymbolsOf(*table, 3), (std::vector<std::string>{"MM", "BB", "ZZ"}));
        }
        ExpectViewsMirrorTable(*table, view, 3);
        for (int i = 3; i < 5; ++i) {
            EXPECT_STREQ(table->Symbols[i], before->Symbols[i]);
            EXPECT_EQ(std::memcmp(&table->Rows[i], &before->Rows[i], sizeof(quote::QuoteRow)), 0);
            EXPECT_EQ(sorttest::PctOf(*table, i), sorttest::PctOf(*before, i));
        }
    }
}
