// ParseRtQuotePage on small hand-made pages: indicators, items, fields, signs, views, capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "quote/RecordingViews.h"
#include "quote/RtParser.h"
#include "quote/RtQuoteTable.h"

namespace {

using testsupport::RecordingRtView;

struct RtQuote {
    std::string symbol;
    std::string time = "4:00pm";
    std::string trade = "123.45";
    std::string changeColour = "cc0000";  // none when empty
    std::string change = "1.23 (0.99%)";
    std::string afterColour = "008800";
    std::string after = "0.10 (0.08%)";
    std::string bid = "123.40";
    std::string ask = "123.50";
    std::string note = {};  // a cell right after the symbol, such as "no longer quoted"
};

std::string Figure(const std::string& colour, const std::string& text) {
    if (colour.empty()) {
        return "<td>" + text + "</td>";
    }
    return "<td><font color=\"#" + colour + "\">" + text + "</font></td>";
}

std::string QuoteHtml(const RtQuote& q) {
    std::string html = "<tr><td><a href=\"/q/bc?s=" + q.symbol + "\">" + q.symbol + "</a></td>";
    if (!q.note.empty()) {
        html += "<td>" + q.note + "</td>";
    }
    return html + "<td align=\"center\">" + q.time + "</td><td><b>" + q.trade + "</b></td>" +
           Figure(q.changeColour, q.change) + Figure(q.afterColour, q.after) + "<td>" + q.bid +
           "</td><td>" + q.ask + "</td></tr>";
}

// A page body with the "Symbol" heading as marker, the quotes after it, line breaks between.
std::string RtPage(const std::vector<RtQuote>& quotes) {
    std::string page =
        "<html><body><table><tr><th>Symbol</th><th>Time</th><th>Trade</th>"
        "<th>Change</th><th>After Hours</th><th>Bid</th><th>Ask</th></tr>\r\n<!-- real time" +
        std::string(200, '-') + " -->\r\n";
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        page += QuoteHtml(quotes[i]) + (i == 1 ? "\r\n\r\n" : "\r\n");
    }
    return page + "</table></body></html>\r\n";
}

// A row text of 92 columns: blanks with the given texts at their columns.
std::string RtRow(std::initializer_list<std::pair<int, std::string>> items) {
    std::string row(quote::kRtRowLength, ' ');
    for (const auto& [column, text] : items) {
        row.replace(static_cast<std::size_t>(column), text.size(), text);
    }
    return row;
}

// The row of a quote with RtQuote's own figures: a fall, an after-hours rise.
std::string DefaultFiguresRow(const std::string& symbol) {
    return RtRow({{0, symbol},
                  {10, "4:00pm"},
                  {22, "123.45"},
                  {35, "-"},
                  {36, "1.23 (0.99%)"},
                  {53, "+"},
                  {54, "0.10 (0.08%)"},
                  {70, "123.40"},
                  {81, "123.50"}});
}

struct RtParse {
    std::unique_ptr<quote::RtQuoteTable> table = std::make_unique<quote::RtQuoteTable>();
    quote::RtParserState state;
    std::int32_t rowsFilled = 0;
    RecordingRtView view;
    std::FILE* capture = std::tmpfile();

    ~RtParse() { std::fclose(capture); }

    void Symbols(const std::vector<std::string>& symbols) {
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            char* slot = table->Symbols[i];
            std::memset(slot, 0, quote::kSlotSize);
            std::strncpy(slot, symbols[i].c_str(), quote::kSlotMaxLength);
            table->SymbolLengths[i] = static_cast<std::int32_t>(std::strlen(slot));
        }
    }
    bool Run(std::string page) {
        return quote::ParseRtQuotePage(state, page.data(), static_cast<int>(page.size()), 0, *table,
                                       rowsFilled, capture, view);
    }
    std::vector<std::string> CaptureLines() const {
        std::fflush(capture);
        std::rewind(capture);
        std::vector<std::string> lines;
        std::string line;
        for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        EXPECT_TRUE(line.empty()) << "capture ends without a line feed";
        return lines;
    }
};

TEST(RtParser, FoundQuoteFillsRowGridIndicatorsAndCapture) {
    RtParse parse;
    parse.Symbols({"msft", "GE"});
    RtQuote ge{"GE", "11:58am", "9.87", "000000", "0.00 (0.00%)", "", "N/A", "9.86", "9.88"};
    EXPECT_TRUE(parse.Run(RtPage({{"MSFT"}, ge})));
    ASSERT_EQ(parse.rowsFilled, 2);
    EXPECT_EQ(parse.table->RowsStored, 2);

    const std::string msft = DefaultFiguresRow("MSFT");
    ASSERT_EQ(parse.view.rows.size(), 2u);
    EXPECT_EQ(parse.view.rows[0].text, msft);
    EXPECT_EQ(parse.view.rows[0].colour, quote::kColourRed);
    EXPECT_FALSE(parse.view.rows[0].notAvailable);
    const std::array<std::string, 7> cells = {"MSFT     ",      " 4:00pm     ",   "  123.45  ",
                                              " -1.23 (0.99%)", " +0.10 (0.08%)", " 123.40     ",
                                              " 123.50     "};
    EXPECT_EQ(parse.view.rows[0].cells, cells);
    EXPECT_EQ(parse.table->Quotes[0].changeDirection, quote::DirectionOf(-1.0f));
    EXPECT_EQ(parse.table->Quotes[0].afterHoursDirection, quote::DirectionOf(1.0f));
    // The quote comes from the same items: signed by the colour codes, values exact.
    const quote::Quote& msftQuote = parse.table->Quotes[0];
    EXPECT_EQ(msftQuote.state, quote::Quote::State::Found);
    EXPECT_EQ(msftQuote.time, "4:00pm");
    EXPECT_EQ(msftQuote.price.value, quote::Decimal(12345, 2));
    EXPECT_EQ(msftQuote.change.text, "-1.23");
    EXPECT_EQ(msftQuote.change.value, quote::Decimal(-123, 2));
    EXPECT_EQ(msftQuote.percentChange.text, "-0.99%");
    EXPECT_EQ(msftQuote.percentChange.value, quote::Decimal(-99, 2));
    EXPECT_EQ(msftQuote.afterHours.value, quote::Decimal(10, 2));
    EXPECT_EQ(msftQuote.afterHoursPercent.value, quote::Decimal(8, 2));
    EXPECT_EQ(msftQuote.bid.value, quote::Decimal(12340, 2));
    EXPECT_EQ(msftQuote.ask.value, quote::Decimal(12350, 2));

    // No change; no colour on the after-hours figure and no code after it: not available.
    EXPECT_EQ(parse.view.rows[1].text, RtRow({{0, "GE"},
                                              {10, "11:58am"},
                                              {22, "9.87"},
                                              {36, "0.00 (0.00%)"},
                                              {54, "N/A"},
                                              {70, "9.86"},
                                              {81, "9.88"}}));
    EXPECT_EQ(parse.view.rows[1].colour, quote::kColourGreen);
    EXPECT_EQ(parse.table->Quotes[1].afterHoursDirection, quote::DirectionOf(-100.0f));
    EXPECT_EQ(parse.table->Quotes[1].afterHours.text, "N/A");
    EXPECT_FALSE(parse.table->Quotes[1].afterHours.value.has_value());
    EXPECT_EQ(parse.table->Quotes[1].changeDirection, quote::DirectionOf(0.0f));

    EXPECT_EQ(parse.CaptureLines(),
              (std::vector<std::string>{
                  " MSFT   4:00pm   123.45   1.23 (0.99%)   0.10 (0.08%)   123.40   123.50 ",
                  " GE   11:58am   9.87   0.00 (0.00%)   N/A   9.86   9.88 "}));
}

TEST(RtParser, IndicatorsFromTheColourCodes) {
    struct Case {
        const char* name;
        std::string changeColour;
        std::string afterColour;
        std::string note;
        float change;
        float after;
        char sign35;
        char sign53;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"fall, rise", "cc0000", "008800", "", -1, 1, '-', '+', quote::kColourRed},
        {"rise, fall", "008800", "cc0000", "", 1, -1, '+', '-', quote::kColourGreen},
        {"no change twice", "000000", "000000", "", 0, 0, ' ', ' ', quote::kColourGreen},
        {"third code ignored", "cc0000", "cc0000", "<font color=\"#008800\">x</font>", -1, -1, '-',
         '-', quote::kColourRed},
        {"upper-case hex never matches", "CC0000", "008800", "", 1, -100, '+', ' ',
         quote::kColourGreen},
        {"no codes", "", "", "", -100, -100, '-', ' ', quote::kColourBlack},
        {"no long before any code", "cc0000", "008800", "no longer quoted", -100, -100, '-', ' ',
         quote::kColourBlack},
    };
    for (const auto& c : cases) {
        RtParse parse;
        parse.Symbols({"IBM"});
        RtQuote quote{"IBM"};
        quote.changeColour = c.changeColour;
        quote.afterColour = c.afterColour;
        if (c.note == "no longer quoted") {
            quote.note = c.note;
        } else {
            quote.bid += c.note;  // a code after both figures
        }
        parse.Run(RtPage({quote}));
        ASSERT_EQ(parse.rowsFilled, 1) << c.name;
        EXPECT_EQ(parse.table->Quotes[0].changeDirection, quote::DirectionOf(c.change)) << c.name;
        EXPECT_EQ(parse.table->Quotes[0].afterHoursDirection, quote::DirectionOf(c.after))
            << c.name;
        const auto& row = parse.view.rows[0];
        EXPECT_EQ(row.colour, c.colour) << c.name;
        EXPECT_EQ(row.notAvailable, c.change <= -50) << c.name;
        // Found without the codes of its figures: no longer quoted when the page says so, else
        // a quote the source could not give.
        const quote::Quote::State state = c.change > -50 ? quote::Quote::State::Found
                                          : c.note == "no longer quoted"
                                              ? quote::Quote::State::NoLongerQuoted
                                              : quote::Quote::State::Unavailable;
        EXPECT_EQ(parse.table->Quotes[0].state, state) << c.name;
        if (c.note != "no longer quoted") {
            EXPECT_EQ(row.text[35], c.sign35) << c.name;
            EXPECT_EQ(row.text[53], c.sign53) << c.name;
        }
        if (row.notAvailable) {
            const std::array<std::string, 7> cells = {"IBM      ", "     N/A", "", "", "", "", ""};
            EXPECT_EQ(row.cells, cells) << c.name;
        }
    }
}

TEST(RtParser, NbspSqueezeAndCutAfterTheSeventhRun) {
    RtParse parse;
    parse.Symbols({"IBM"});
    RtQuote quote{"IBM"};
    quote.trade = "123.45&nbsp;x";   // six blanks: a new item
    quote.change = "1.23  (0.99%)";  // two blanks stay inside the item
    parse.Run(RtPage({quote}));
    EXPECT_EQ(parse.CaptureLines()[0],
              " IBM   4:00pm   123.45   x   1.23  (0.99%)   0.10 (0.08%)   123.40 ");
    EXPECT_EQ(parse.view.rows[0].text, RtRow({{0, "IBM"},
                                              {10, "4:00pm"},
                                              {22, "123.45"},
                                              {35, "-"},
                                              {36, "x"},
                                              {53, "+"},
                                              {54, "1.23  (0.99%)"},
                                              {70, "N/A"},  // 12 characters: too long
                                              {81, "123.40"}}));
}

TEST(RtParser, IndicatorAndItemsFarIntoTheExcerpt) {
    RtParse parse;
    parse.Symbols({"IBM"});
    RtQuote quote{"IBM"};
    quote.change = "<span title=\"" + std::string(500, 'x') + "\">1.23 (0.99%)</span>";
    parse.Run(RtPage({quote}));
    EXPECT_EQ(parse.table->Quotes[0].afterHoursDirection, quote::DirectionOf(1.0f));
    EXPECT_EQ(parse.view.rows[0].text, DefaultFiguresRow("IBM"));
}

// Items are cut at their fields' ends, but a figure cut short would read as a valid number: a
// figure longer than its field shows "N/A", without a sign. A figure that just fits stays.
TEST(RtParser, LongItemsAreCutAndLongFiguresAreUnavailable) {
    RtParse parse;
    parse.Symbols({"IBM", "KO"});
    RtQuote quote{"IBM", "04:00:00pmET", "1234567890123", "cc0000", "12345678901234567890"};
    RtQuote fitting{"KO", "4:00pm", "123456789012", "cc0000", "1234567890123456"};
    parse.Run(RtPage({quote, fitting}));
    EXPECT_EQ(parse.view.rows[0].text, RtRow({{0, "IBM"},
                                              {10, "04:00:00pmE"},
                                              {22, "N/A"},
                                              {36, "N/A"},
                                              {53, "+"},
                                              {54, "0.10 (0.08%)"},
                                              {70, "123.40"},
                                              {81, "123.50"}}));
    EXPECT_EQ(parse.view.rows[1].text, RtRow({{0, "KO"},
                                              {10, "4:00pm"},
                                              {22, "123456789012"},
                                              {35, "-"},
                                              {36, "1234567890123456"},
                                              {53, "+"},
                                              {54, "0.10 (0.08%)"},
                                              {70, "123.40"},
                                              {81, "123.50"}}));
}

TEST(RtParser, AfterHoursSignStaysBlankForNAt54OrBackslashAt55) {
    struct Case {
        std::string after;
        char sign53;
    };
    // The change item is long enough that the after-hours item starts at text position 54.
    const Case cases[] = {{"N/A", ' '}, {"0\\10", ' '}, {"0.10", '-'}};
    for (const auto& c : cases) {
        RtParse parse;
        parse.Symbols({"IBM"});
        RtQuote quote{"IBM"};
        quote.change = "1.23 (0.99%) as of 4:00 ET";
        quote.afterColour = "cc0000";
        quote.after = c.after;
        parse.Run(RtPage({quote}));
        const std::string text = parse.CaptureLines()[0];
        ASSERT_EQ(text.substr(54, c.after.size()), c.after);
        EXPECT_EQ(parse.view.rows[0].text[53], c.sign53) << c.after;
        EXPECT_EQ(parse.view.rows[0].text.substr(54, c.after.size()), c.after);
    }
}

TEST(RtParser, NotFoundTextAndTheNotAvailableForm) {
    RtParse parse;
    parse.Symbols({"abc", "abcde"});
    parse.Run(RtPage({{"MSFT"}}));
    ASSERT_EQ(parse.rowsFilled, 2);
    EXPECT_EQ(parse.CaptureLines(),
              (std::vector<std::string>{" ABC   symbol not found   0.00   +0.00%   0   ",
                                        " ABCDE   symbol not found   0.00   +0.00%   0   "}));
    const auto& row = parse.view.rows[0];
    EXPECT_EQ(
        row.text,
        RtRow(
            {{0, "ABC"}, {10, "symbol not "}, {22, "0.00"}, {35, "-"}, {36, "+0.00%"}, {54, "0"}}));
    EXPECT_EQ(row.colour, quote::kColourBlack);
    EXPECT_TRUE(row.notAvailable);
    const std::array<std::string, 7> cells = {"ABC      ", "     N/A", "", "", "", "", ""};
    EXPECT_EQ(row.cells, cells);
    EXPECT_EQ(parse.table->Quotes[0].state, quote::Quote::State::NotFound);
    EXPECT_EQ(parse.table->Quotes[0].changeDirection, quote::DirectionOf(-100.0f));
    EXPECT_EQ(parse.table->Quotes[0].afterHoursDirection, quote::DirectionOf(-100.0f));
}

TEST(RtParser, NotFoundSymbolAfterAFoundOneIsStillNotAvailable) {
    RtParse parse;
    parse.Symbols({"IBM", "abc"});
    parse.Run(RtPage({{"IBM"}}));
    ASSERT_EQ(parse.rowsFilled, 2);
    EXPECT_EQ(parse.table->Quotes[0].changeDirection, quote::DirectionOf(-1.0f));
    EXPECT_EQ(parse.table->Quotes[1].changeDirection, quote::DirectionOf(-100.0f));
    EXPECT_EQ(parse.table->Quotes[1].afterHoursDirection, quote::DirectionOf(-100.0f));
    EXPECT_TRUE(parse.view.rows[1].notAvailable);
    EXPECT_EQ(parse.view.rows[1].colour, quote::kColourBlack);
}

TEST(RtParser, SixCharacterSlotGetsTheNotFoundTextAndTheBatchGoesOn) {
    RtParse parse;
    std::vector<std::string> symbols;
    std::vector<RtQuote> quotes;
    for (int i = 0; i < 20; ++i) {
        const std::string symbol =
            i == 5 ? "ABCDEF" : "S" + std::string(1, static_cast<char>('A' + i)) + "X";
        symbols.push_back(symbol);
        quotes.push_back({symbol});
    }
    parse.Symbols(symbols);
    EXPECT_FALSE(parse.Run(RtPage(quotes)));
    ASSERT_EQ(parse.rowsFilled, 20);
    EXPECT_EQ(parse.table->RowsStored, 20);
    EXPECT_EQ(parse.CaptureLines()[5], " ABCDEF   symbol not found   0.00   +0.00%   0   ");
    EXPECT_TRUE(parse.view.rows[5].notAvailable);
    for (int i = 0; i < 20; ++i) {
        if (i != 5) {
            EXPECT_EQ(parse.view.rows[i].cells[0], symbols[i] + "      ") << i;
            EXPECT_EQ(parse.table->Quotes[i].changeDirection, quote::DirectionOf(-1.0f)) << i;
        }
    }
}

TEST(RtParser, PagesOfAnyBytesAndAnyStart) {
    std::mt19937 random(99);
    const std::string alphabet =
        "<>\"=/tdercolumsymbolTERDIBMX ET\r\n1f0&nbsp;cc0000#008800no long\x01\xff";
    for (int round = 0; round < 300; ++round) {
        RtParse parse;
        parse.Symbols({"IBM", "T", "GE", "abcdef", "XX"});
        std::string page(random() % 3000, ' ');
        for (char& c : page) {
            c = random() % 4 == 0 ? static_cast<char>(random())
                                  : alphabet[random() % alphabet.size()];
        }
        parse.state.PagePos = static_cast<std::int32_t>(random() % 4000) - 500;
        parse.Run(page);
        ASSERT_EQ(parse.rowsFilled, 5);
        for (const auto& row : parse.view.rows) {
            ASSERT_EQ(row.text.size(), static_cast<std::size_t>(quote::kRtRowLength));
        }
    }
    // No page at all, or a negative length: every symbol is simply not found.
    RtParse none;
    none.Symbols({"IBM", "T"});
    EXPECT_TRUE(quote::ParseRtQuotePage(none.state, nullptr, 500, 0, *none.table, none.rowsFilled,
                                        nullptr, none.view));
    EXPECT_TRUE(quote::ParseRtQuotePage(none.state, nullptr, -1, 0, *none.table, none.rowsFilled,
                                        nullptr, none.view));
    EXPECT_EQ(none.rowsFilled, 4);
    EXPECT_EQ(none.state.PagePos, 400);
}

}  // namespace
