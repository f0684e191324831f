// Both parsers on whole pages of the local quote site: fetched live, and as recorded fixtures
// (tests/fixtures/quotesite_*_20.bin, the raw answers for the symbols of symbols_20.txt, read
// as the loaders read them).
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SocketLayer.h"
#include "quote/DelayedParser.h"
#include "quote/PageConnection.h"
#include "quote/RecordingViews.h"
#include "quote/RtParser.h"
#include "support/FaultSite.h"
#include "support/QuoteSiteProcess.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Fixture(const char* name) {
    return ReadFile(std::string(TICKLANE_SOURCE_DIR) + "/tests/fixtures/" + name);
}

std::vector<std::string> FixtureSymbols() {
    std::istringstream lines(Fixture("symbols_20.txt"));
    std::vector<std::string> symbols;
    for (std::string line; std::getline(lines, line);) {
        symbols.push_back(line);
    }
    return symbols;
}

template <typename Table>
void FillSymbols(Table& table, const std::vector<std::string>& symbols) {
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::size_t length = symbols[i].copy(table.Symbols[i], quote::kSlotMaxLength);
        table.Symbols[i][length] = '\0';
        table.SymbolLengths[i] = static_cast<std::int32_t>(symbols[i].size());
    }
}

// The number a figure shows (thousands commas and a leading sign allowed), -1 when it is none.
double Number(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != ',' && c != ' ' && c != '+') {
            digits += c;
        }
    }
    double value = -1.0;
    const char* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value);
    return result.ec == std::errc() && result.ptr == end ? value : -1.0;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Every symbol found, with a time, a price, a signed percent change that matches the stored
// value and the colour, and a volume.
void ExpectDelayedRows(std::string page, const std::vector<std::string>& symbols) {
    auto table = std::make_unique<quote::QuoteTable>();
    FillSymbols(*table, symbols);
    quote::DelayedParserState state;
    std::int32_t rowsFilled = 0;
    testsupport::RecordingDelayedView view;
    quote::ParseQuotePage(state, page.data(), static_cast<int>(page.size()), 0, *table, rowsFilled,
                          nullptr, view);
    ASSERT_EQ(rowsFilled, static_cast<int>(symbols.size()));
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const std::string row = table->Rows[i].Text;
        SCOPED_TRACE(row);
        EXPECT_EQ(Trim(row.substr(0, 8)), symbols[i]);
        EXPECT_NE(row.substr(8, 6), "symbol");
        EXPECT_NE(row.substr(8, 7).find(':'), std::string::npos);
        EXPECT_EQ(Trim(row.substr(15, 6)), "ET");
        EXPECT_GT(Number(row.substr(21, 14)), 0.0);
        const std::string percent = Trim(row.substr(45, 10));
        ASSERT_FALSE(percent.empty());
        EXPECT_EQ(percent.back(), '%');
        // The quote holds the figures of the row's words, exactly.
        const quote::Quote& quote = table->Quotes[i];
        ASSERT_TRUE(quote.percentChange.value.has_value());
        const double value = quote.percentChange.value->ToDouble();
        EXPECT_DOUBLE_EQ(value, Number(percent.substr(0, percent.size() - 1)));
        EXPECT_DOUBLE_EQ(quote.price.value->ToDouble(), Number(row.substr(21, 14)));
        EXPECT_EQ(row[35], value >= 0 ? '+' : '-');
        EXPECT_EQ(view.rows[i].colour, value >= 0 ? quote::kColourGreen : quote::kColourRed);
        EXPECT_GE(Number(row.substr(55, 13)), 0.0);
    }
}

// Every symbol found and quoted: a trade, bid and ask, and indicators that are plain codes.
void ExpectRtRows(std::string page, const std::vector<std::string>& symbols) {
    auto table = std::make_unique<quote::RtQuoteTable>();
    FillSymbols(*table, symbols);
    quote::RtParserState state;
    std::int32_t rowsFilled = 0;
    testsupport::RecordingRtView view;
    quote::ParseRtQuotePage(state, page.data(), static_cast<int>(page.size()), 0, *table,
                            rowsFilled, nullptr, view);
    ASSERT_EQ(rowsFilled, static_cast<int>(symbols.size()));
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const auto& row = view.rows[i];
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Trim(row.cells[0]), symbols[i]);
        EXPECT_FALSE(row.notAvailable);
        EXPECT_NE(row.text.substr(10, 11).find(':'), std::string::npos);
        const double trade = Number(row.text.substr(22, 12));
        EXPECT_GT(trade, 0.0);
        const double bid = Number(row.text.substr(70, 11));
        const double ask = Number(row.text.substr(81, 11));
        EXPECT_GT(bid, 0.0);
        EXPECT_GE(ask, bid);
        using Direction = quote::Quote::Direction;
        const quote::Quote& quote = table->Quotes[i];
        EXPECT_NE(quote.changeDirection, Direction::NotGiven);
        EXPECT_NE(quote.afterHoursDirection, Direction::NotGiven);
        EXPECT_EQ(row.text[35], quote.changeDirection == Direction::Rise   ? '+'
                                : quote.changeDirection == Direction::Fall ? '-'
                                                                           : ' ');
        EXPECT_DOUBLE_EQ(quote.price.value->ToDouble(), trade);
    }
}

TEST(QuoteSitePages, RecordedPagesParseInFull) {
    const auto symbols = FixtureSymbols();
    ASSERT_EQ(symbols.size(), 20u);
    ExpectDelayedRows(testsupport::PageBodyOf(Fixture("quotesite_delayed_20.bin")), symbols);
    ExpectRtRows(testsupport::PageBodyOf(Fixture("quotesite_realtime_20.bin")), symbols);
}

TEST(QuoteSitePages, LivePagesParseInFull) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const auto symbols = FixtureSymbols();
    std::string list;
    for (const auto& symbol : symbols) {
        list += (list.empty() ? "" : ",") + (symbol[0] == '^' ? "%5E" + symbol.substr(1) : symbol);
    }

    const platform::SocketLayerLease socketLayer = platform::SocketLayerLease::Start();
    ASSERT_TRUE(socketLayer.Held());
    platform::SocketAddress address;
    ASSERT_TRUE(quote::ResolveHost("127.0.0.1", site.port(), address));
    const std::string host = quote::HostLine("127.0.0.1", site.port());
    std::vector<char> bytes(quote::kPageBufferSize);
    quote::PageBuffer page{bytes.data(), 0};
    auto fetch = [&](const std::string& suffix) {
        page.length = 0;
        EXPECT_EQ(quote::FetchQuotePage(address, host, "/q/cq?s=" + list + suffix, page),
                  quote::FetchOutcome::Page);
        return std::string(page.bytes, static_cast<std::size_t>(page.length));
    };
    const std::string delayed = fetch("&d=v1");
    const std::string realTime = fetch("&d=e");

    ExpectDelayedRows(delayed, symbols);
    ExpectRtRows(realTime, symbols);
}

}  // namespace
