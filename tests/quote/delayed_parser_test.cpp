// ParseQuotePage on small hand-made pages: rows, percent changes, views, capture lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "quote/DelayedParser.h"
#include "quote/QuoteTable.h"
#include "quote/RecordingViews.h"

namespace {

using testsupport::RecordingDelayedView;

// One quote of a made-up page. The defaults describe a normal rising quote, so a test sets just
// the cells it is about. The tests fill it by aggregate initialisation, as in {"GE", "11:58am ET",
// "9.87", ...}, so the order of the fields must stay as it is.
struct Quote {
    std::string symbol;
    std::string timeCell = "4:00pm ET";
    std::string price = "12.50";
    std::string change = "+0.10";
    std::string pct = "+0.81%";
    std::string volume = "1,234,567";
    bool cell = false;  // symbol as a plain table cell instead of link text
};

// With a link the symbol stands in the row twice, first inside the link address and then as link
// text; with cell set it stands there once. A search for the symbol therefore meets the link
// address first.
std::string QuoteHtml(const Quote& q) {
    const std::string symbol =
        q.cell ? "<td>" + q.symbol + "</td>"
               : "<td><a href=\"/q/bc?s=" + q.symbol + "\">" + q.symbol + "</a></td>";
    return "<tr>" + symbol + "<td nowrap align=\"center\">" + q.timeCell + "</td><td>" + q.price +
           "</td><td>" + q.change + "</td><td>" + q.pct + "</td><td>" + q.volume + "</td></tr>";
}

// A page body with the "Symbol" heading as marker and the quotes after it, the first one more
// than 200 bytes after the marker; line breaks between the quotes.
std::string DelayedPage(const std::vector<Quote>& quotes) {
    std::string page =
        "<html><body><table><tr><th>Symbol</th><th>Time</th><th>Last</th>"
        "<th>Change</th><th>%Chg</th><th>Volume</th><th>More</th></tr>\r\n"
        "<!-- quotes delayed 20 minutes" +
        std::string(200, '-') + " -->\r\n";
    for (std::size_t i = 0; i < quotes.size(); ++i) {
        page += QuoteHtml(quotes[i]) + (i == 1 ? "\r\n\r\n" : "\r\n");
    }
    return page + "</table></body></html>\r\n";
}

// A row text of 79 columns: blanks with the given texts at their columns.
std::string Row(std::initializer_list<std::pair<int, std::string>> items) {
    std::string row(quote::kQuoteRowLastColumn + 1, ' ');
    for (const auto& [column, text] : items) {
        // Replaces as many characters as the text has, so the width stays 79 as long as the text
        // ends by column 78. Items are applied in order and a later one overwrites an earlier one
        // where they overlap, which the tests with overlong prices use for the sign in column 35.
        row.replace(static_cast<std::size_t>(column), text.size(), text);
    }
    return row;
}

struct Parse {
    std::unique_ptr<quote::QuoteTable> table = std::make_unique<quote::QuoteTable>();
    quote::DelayedParserState state;
    std::int32_t rowsFilled = 0;
    RecordingDelayedView view;
    // A temporary file that the C library removes when the destructor closes it.
    std::FILE* capture = std::tmpfile();

    ~Parse() { std::fclose(capture); }

    void Symbols(const std::vector<std::string>& symbols, int firstSlot = 0) {
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            char* slot = table->Symbols[firstSlot + static_cast<int>(i)];
            std::memset(slot, 0, quote::kSlotSize);
            std::strncpy(slot, symbols[i].c_str(), quote::kSlotMaxLength);
            table->SymbolLengths[firstSlot + static_cast<int>(i)] =
                static_cast<std::int32_t>(std::strlen(slot));
        }
    }
    bool Run(std::string page, int batchIndex = 0) {
        return quote::ParseQuotePage(state, page.data(), static_cast<int>(page.size()), batchIndex,
                                     *table, rowsFilled, capture, view);
    }
    std::string Stored(int index) const { return std::string(table->Rows[index].Text); }
    std::optional<quote::Decimal> Percent(int index) const {
        return table->Quotes[index].percentChange.value;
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

TEST(DelayedParser, FoundQuotesFillRowsViewsTableAndCapture) {
    Parse parse;
    parse.Symbols({"msft", "GE", "T"});
    const std::string page = DelayedPage({
        {"MSFT"},
        {"GE", "11:58am ET", "9.87", "-0.05", "-0.50%", "987,654", true},
        {"T", "4:01pm ET", "21.00", "0.00", "0.00%", "100"},
    });
    EXPECT_TRUE(parse.Run(page));  // slot 3 is empty: the list is done

    const std::string msft = Row({{0, "MSFT"},
                                  {8, "4:00pm"},
                                  {15, "ET"},
                                  {21, "12.50"},
                                  {35, "+"},
                                  {36, "+0.10"},
                                  {45, "+0.81%"},
                                  {55, "1,234,567"}});
    const std::string ge = Row({{0, "GE"},
                                {8, "11:58am"},
                                {15, "ET"},
                                {21, "9.87"},
                                {35, "-"},
                                {36, "-0.05"},
                                {45, "-0.50%"},
                                {55, "987,654"}});
    const std::string t = Row({{0, "T"},
                               {8, "4:01pm"},
                               {15, "ET"},
                               {21, "21.00"},
                               {35, "+"},
                               {36, "0.00"},
                               {45, "0.00%"},
                               {55, "100"}});
    ASSERT_EQ(parse.rowsFilled, 3);
    EXPECT_EQ(parse.table->RowsStored, 3);
    EXPECT_EQ(parse.Stored(0), msft);
    EXPECT_EQ(parse.Stored(1), ge);
    EXPECT_EQ(parse.Stored(2), t);
    EXPECT_EQ(parse.Percent(0), quote::Decimal(81, 2));
    EXPECT_EQ(parse.Percent(1), quote::Decimal(-50, 2));
    EXPECT_EQ(parse.Percent(2), quote::Decimal(0, 2));
    // The quotes come from the same words as the rows.
    const quote::Quote& geQuote = parse.table->Quotes[1];
    EXPECT_EQ(geQuote.symbol, "GE");
    EXPECT_EQ(geQuote.state, quote::Quote::State::Found);
    EXPECT_EQ(geQuote.time, "11:58am");
    EXPECT_EQ(geQuote.price.value, quote::Decimal(987, 2));
    EXPECT_EQ(geQuote.change.text, "--0.05");  // as the row shows it, sign column and all
    EXPECT_EQ(geQuote.change.value, quote::Decimal(-5, 2));
    EXPECT_EQ(geQuote.volume.value, quote::Decimal(987654, 0));

    ASSERT_EQ(parse.view.rows.size(), 3u);
    EXPECT_EQ(parse.view.rows[0].text, msft);
    EXPECT_EQ(parse.view.rows[0].colour, quote::kColourGreen);
    EXPECT_EQ(parse.view.rows[1].colour, quote::kColourRed);
    EXPECT_EQ(parse.view.rows[2].colour, quote::kColourGreen);
    const std::array<std::string, 7> cells = {"GE     ",    " 11:58amET", " 9.87       ",  "",
                                              "   --0.05 ", "  -0.50%  ", " 987,654      "};
    EXPECT_EQ(parse.view.rows[1].cells, cells);

    EXPECT_EQ(parse.CaptureLines(),
              (std::vector<std::string>{" MSFT 4:00pm ET 12.50 +0.10 +0.81% 1,234,567 ",
                                        " GE 11:58am ET 9.87 -0.05 -0.50% 987,654 ",
                                        " T 4:01pm ET 21.00 0.00 0.00% 100 "}));
}

TEST(DelayedParser, SearchStartFollowsTheMarkerAndEachMatch) {
    Parse parse;
    parse.Symbols({"IBM", "XOM"});
    const std::string page = "<th>Symbol</th>" + std::string(200, '-') + QuoteHtml({"IBM"}) +
                             "\r\n" + QuoteHtml({"XOM"});
    // Any value other than the one the marker leads to will do; it shows that a marker on the page
    // replaces the old start.
    parse.state.PagePos = 77;
    parse.Run(page);
    // The search starts 100 bytes after the S of the marker; each match moves the start on by
    // its position in the page text plus 100. Text positions skip the dropped line break, so
    // the start lands two bytes short of 100 past the XOM link.
    const int xomLink = static_cast<int>(page.find("XOM\">"));
    // The first XOM on the page is the one in the link address, and that is where the match lies.
    // One line break, two bytes, comes before it, hence the 2.
    EXPECT_EQ(parse.state.PagePos, xomLink - 2 + 100);
    EXPECT_EQ(parse.Stored(1).substr(0, 3), "XOM");

    // A page without a marker keeps the start; its letters no longer match.
    Parse noMarker;
    noMarker.Symbols({"IBM"});
    std::string plain = "<table><tr><td>IBM</td><td>4:00pm ET</td></tr></table>";
    noMarker.Run(plain);
    EXPECT_EQ(noMarker.Stored(0).substr(0, 14), "IBM     symbol");
    // A symbol that is not found still moves the start on by 100, here from 0.
    EXPECT_EQ(noMarker.state.PagePos, 100);
}

TEST(DelayedParser, NotFoundRow) {
    Parse parse;
    parse.Symbols({"abc", "MSFT"});
    parse.Run(DelayedPage({{"MSFT"}}));
    ASSERT_EQ(parse.rowsFilled, 2);
    EXPECT_EQ(parse.Stored(0), Row({{0, "ABC"},
                                    {8, "symbol"},
                                    {15, "not"},
                                    {21, "found"},
                                    {35, "+"},
                                    {36, "0.00"},
                                    {45, "+0.00%"},
                                    {55, "0"}}));
    // The row keeps its text; its quote says not found, and counts and is painted nowhere.
    EXPECT_EQ(parse.table->Quotes[0].state, quote::Quote::State::NotFound);
    EXPECT_FALSE(parse.Percent(0).has_value());
    EXPECT_EQ(parse.view.rows[0].colour, quote::kColourBlack);
    const std::array<std::string, 7> cells = {"ABC    ",    " symbol no", " found      ",  "",
                                              "   +0.00  ", "  +0.00%  ", " 0            "};
    EXPECT_EQ(parse.view.rows[0].cells, cells);
    EXPECT_EQ(parse.CaptureLines()[0], " ABC symbol not found 0.00 +0.00% 0 ");
    // The search went on from the same place, so the next symbol is still found.
    EXPECT_EQ(parse.Stored(1).substr(0, 4), "MSFT");

    // An empty page (host not resolved): every symbol gets the row, the start moves 100 each.
    Parse empty;
    empty.Symbols({"IBM", "MSFT", "T"});
    empty.Run("");
    EXPECT_EQ(empty.rowsFilled, 3);
    EXPECT_EQ(empty.Stored(2).substr(0, 14), "T       symbol");
    EXPECT_EQ(empty.state.PagePos, 300);
}

// The percent change is read whole and exactly; the sign column and the colour follow it.
TEST(DelayedParser, PercentChangeReading) {
    struct Case {
        const char* token;
        std::optional<quote::Decimal> value;
        char sign;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"+0.95%", quote::Decimal(95, 2), '+', quote::kColourGreen},
        {"-0.50%", quote::Decimal(-50, 2), '-', quote::kColourRed},
        {"-12.34%", quote::Decimal(-1234, 2), '-', quote::kColourRed},
        {"+123.45%", quote::Decimal(12345, 2), '+', quote::kColourGreen},
        {"-0.00%", quote::Decimal(0, 2), '+', quote::kColourGreen},
        // No percent change given: no figure, no sign, neither the rise nor the fall colour.
        {"N/A", std::nullopt, ' ', quote::kColourBlack},
        {"inf%", std::nullopt, ' ', quote::kColourBlack},
        {"+.5e1%", std::nullopt, ' ', quote::kColourBlack},  // an exponent is no page's figure
    };
    for (const auto& c : cases) {
        Parse parse;
        parse.Symbols({"IBM"});
        Quote quote{"IBM"};
        quote.pct = c.token;
        parse.Run(DelayedPage({quote}));
        ASSERT_EQ(parse.rowsFilled, 1) << c.token;
        EXPECT_EQ(parse.Percent(0), c.value) << c.token;
        EXPECT_EQ(parse.Stored(0)[35], c.sign) << c.token;
        EXPECT_EQ(parse.view.rows[0].colour, c.colour) << c.token;
        EXPECT_EQ(parse.Stored(0).substr(45, std::strlen(c.token)), c.token);
    }
}

// Both cells must give the same row. "Unknown" has seven letters and fills columns 8 to 14
// exactly, so the zone follows it at column 15 without a blank.
TEST(DelayedParser, EmptyOrEtOnlyTimeCellReadsUnknownEt) {
    for (const char* timeCell : {"", "ET"}) {
        Parse parse;
        parse.Symbols({"IBM"});
        Quote quote{"IBM"};
        quote.timeCell = timeCell;
        parse.Run(DelayedPage({quote}));
        EXPECT_EQ(parse.Stored(0), Row({{0, "IBM"},
                                        {8, "Unknown"},
                                        {15, "ET"},
                                        {21, "12.50"},
                                        {35, "+"},
                                        {36, "+0.10"},
                                        {45, "+0.81%"},
                                        {55, "1,234,567"}}))
            << timeCell;
        EXPECT_EQ(parse.view.rows[0].cells[1], " UnknownET") << timeCell;
        EXPECT_EQ(parse.CaptureLines()[0], " IBM Unknown ET 12.50 +0.10 +0.81% 1,234,567 ");
    }
}

// Words run on past their fields; a figure that would be cut or written over shows "N/A"
// instead of a shorter number that looks valid.
TEST(DelayedParser, SevenWordsAtMostLongWordsRunOnAndLongFiguresAreUnavailable) {
    Parse parse;
    parse.Symbols({"IBM", "XOM", "KO"});
    Quote longTime{"IBM", "10:45:59am ET", "1234567890.123456"};
    // A volume word that reaches position 80 of the text is cut there.
    Quote longVolume{"XOM"};
    longVolume.volume = std::string(60, '9');
    // Fewer than seven words (KO): the rest of the row stays blank.
    std::string page = DelayedPage({longTime, longVolume});
    page.insert(page.find("</table>"), "<tr><td>KO</td><td>1.00</td></tr>");
    parse.Run(page);

    // Time runs into the zone field, which overwrites it; the price would run over the sign
    // column and is not shown.
    EXPECT_EQ(parse.Stored(0), Row({{0, "IBM"},
                                    {8, "10:45:5"},
                                    {15, "ET"},
                                    {21, "N/A"},
                                    {35, "+"},
                                    {36, "+0.10"},
                                    {45, "+0.81%"},
                                    {55, "1,234,567"}}));
    EXPECT_EQ(parse.CaptureLines()[0],
              " IBM 10:45:59am ET 1234567890.123456 +0.10 +0.81% 1,234,567 ");

    // The volume starts at position 34 of the text and reaches position 80: it would be cut.
    EXPECT_EQ(parse.Stored(1).substr(55), "N/A" + std::string(21, ' '));
    EXPECT_EQ(parse.Stored(1).size(), 79u);
    EXPECT_EQ(parse.CaptureLines()[1],
              " XOM 4:00pm ET 12.50 +0.10 +0.81% " + std::string(60, '9') + " ");

    EXPECT_EQ(parse.Stored(2), Row({{0, "KO"}, {8, "1.00"}, {35, "+"}}));
    EXPECT_FALSE(parse.Percent(2).has_value()) << "no percent change given";

    // Figures that just fit: a price of 14 characters, a volume of 24 running into the blanks.
    Parse fits;
    fits.Symbols({"T"});
    Quote fitting{"T", "4:00pm ET", "12345678901.23"};
    fitting.volume = std::string(24, '8');
    fits.Run(DelayedPage({fitting}));
    EXPECT_EQ(fits.Stored(0).substr(21, 14), "12345678901.23");
    EXPECT_EQ(fits.Stored(0).substr(55), std::string(24, '8'));
}

TEST(DelayedParser, WordReachingPosition80CutsTheRow) {
    Parse parse;
    parse.Symbols({"IBM"});
    Quote quote{"IBM"};
    quote.price = std::string(70, '7');  // starts at position 15 of the text
    parse.Run(DelayedPage({quote}));
    // The price reaches position 80, so it is cut there: it shows "N/A", and later fields are
    // not written, so there is no percent change.
    EXPECT_EQ(parse.Stored(0),
              Row({{0, "IBM"}, {8, "4:00pm"}, {15, "ET"}, {21, "N/A"}, {35, "+"}}));
    EXPECT_FALSE(parse.Percent(0).has_value());
    EXPECT_FALSE(parse.table->Quotes[0].price.value.has_value());
}

TEST(DelayedParser, RowWhoseWordsLieFarIntoTheExcerpt) {
    Parse parse;
    parse.Symbols({"IBM", "XOM"});
    Quote far{"IBM"};
    // The 600 characters sit inside a tag, so they add no word to the row but push the price and
    // the cells after it far from the symbol.
    far.price = "<span title=\"" + std::string(600, 'x') + "\">12.50</span>";
    parse.Run(DelayedPage({far, {"XOM"}}));
    EXPECT_EQ(parse.Stored(0), Row({{0, "IBM"},
                                    {8, "4:00pm"},
                                    {15, "ET"},
                                    {21, "12.50"},
                                    {35, "+"},
                                    {36, "+0.10"},
                                    {45, "+0.81%"},
                                    {55, "1,234,567"}}));
    EXPECT_EQ(parse.Stored(1).substr(0, 3), "XOM");
}

// ABCDEF is on the page like the other symbols, yet a symbol of six characters gets the not-found
// row. The symbols after it must still be found.
TEST(DelayedParser, SixCharacterSlotGetsTheNotFoundRowAndTheBatchGoesOn) {
    Parse parse;
    std::vector<std::string> symbols;
    std::vector<Quote> quotes;
    for (int i = 0; i < 20; ++i) {
        const std::string symbol =
            i == 5 ? "ABCDEF" : "S" + std::string(1, static_cast<char>('A' + i)) + "X";
        symbols.push_back(symbol);
        quotes.push_back({symbol});
    }
    parse.Symbols(symbols);
    // All 20 slots of the batch are in use, so no empty slot ends the list and the result is
    // false: more symbols may follow in the next batch.
    EXPECT_FALSE(parse.Run(DelayedPage(quotes)));
    ASSERT_EQ(parse.rowsFilled, 20);
    EXPECT_EQ(parse.table->RowsStored, 20);
    EXPECT_EQ(parse.Stored(5), Row({{0, "ABCDEF"},
                                    {8, "symbol"},
                                    {15, "not"},
                                    {21, "found"},
                                    {35, "+"},
                                    {36, "0.00"},
                                    {45, "+0.00%"},
                                    {55, "0"}}));
    for (int i = 0; i < 20; ++i) {
        if (i != 5) {
            // Three letters and five blanks bring the time to column 8; the 14 characters compared
            // end with it.
            EXPECT_EQ(parse.Stored(i).substr(0, 14), symbols[i] + "     4:00pm") << i;
        }
    }
}

TEST(DelayedParser, BatchSlotsAndTheEndOfTheList) {
    Parse parse;
    // Batch 1 starts at slot 20, as a batch has 20 slots.
    parse.Symbols({"IBM", "XOM"}, 20);
    // The mark in the first character of a slot ends the list, just as an empty slot does.
    parse.table->Symbols[22][0] = static_cast<char>(quote::kEmptySlotMark);
    parse.Symbols({"KO"}, 23);  // beyond the end mark: never parsed
    // Stands for a first batch that filled 20 rows. The new rows go in behind them, at 20 and 21,
    // and the view gets just these two.
    parse.rowsFilled = 20;
    EXPECT_TRUE(parse.Run(DelayedPage({{"IBM"}, {"XOM"}, {"KO"}}), 1));
    EXPECT_EQ(parse.rowsFilled, 22);
    EXPECT_EQ(parse.table->RowsStored, 22);
    EXPECT_EQ(parse.Stored(21).substr(0, 3), "XOM");
    EXPECT_EQ(parse.view.rows.size(), 2u);
    EXPECT_EQ(parse.CaptureLines().size(), 2u);

    Parse none;
    // The first slot is already empty, so the list is done at once, with no row and no call to the
    // view.
    EXPECT_TRUE(none.Run(DelayedPage({{"IBM"}})));
    EXPECT_EQ(none.rowsFilled, 0);
    EXPECT_TRUE(none.view.calls.empty());

    // Without a capture file the rows are still built.
    Parse noCapture;
    noCapture.Symbols({"IBM"});
    std::string page = DelayedPage({{"IBM"}});
    // Called directly, because Run passes the capture file of the fixture.
    quote::ParseQuotePage(noCapture.state, page.data(), static_cast<int>(page.size()), 0,
                          *noCapture.table, noCapture.rowsFilled, nullptr, noCapture.view);
    EXPECT_EQ(noCapture.Stored(0).substr(0, 3), "IBM");
}

TEST(DelayedParser, PagesOfAnyBytesAndAnyStart) {
    // A fixed seed gives the same pages on every run, so a failing round can be repeated.
    std::mt19937 random(1234);
    // Made of pieces of tags, the marker, the symbols, line breaks and chunk lengths, so that
    // random pages often come close to real matches.
    const std::string alphabet = "<>\"=/tdercolumsymbolTERDIBMX ET\r\n1f0\x01\xff";
    for (int round = 0; round < 300; ++round) {
        Parse parse;
        parse.Symbols({"IBM", "T", "GE", "abcdef", "XX"});
        std::string page(random() % 3000, ' ');
        for (char& c : page) {
            // About a quarter of the bytes can have any value, zero included; the rest come from
            // the alphabet.
            c = random() % 4 == 0 ? static_cast<char>(random())
                                  : alphabet[random() % alphabet.size()];
        }
        // From -500 to 3499, so the search may start before the page or beyond its end.
        parse.state.PagePos = static_cast<std::int32_t>(random() % 4000) - 500;
        parse.Run(page);
        // Whatever the page holds, each of the five symbols gets one row, found or not, and each
        // row has the full width.
        ASSERT_EQ(parse.rowsFilled, 5);
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(parse.Stored(i).size(), 79u);
        }
    }
    // No page at all, or a negative length: every symbol is simply not found.
    Parse none;
    none.Symbols({"IBM", "T"});
    EXPECT_TRUE(quote::ParseQuotePage(none.state, nullptr, 500, 0, *none.table, none.rowsFilled,
                                      nullptr, none.view));
    // The second call goes on with the same state and row count: two symbols in two calls make
    // four rows and move the start by 4 times 100.
    EXPECT_TRUE(quote::ParseQuotePage(none.state, nullptr, -1, 0, *none.table, none.rowsFilled,
                                      nullptr, none.view));
    EXPECT_EQ(none.rowsFilled, 4);
    EXPECT_EQ(none.state.PagePos, 400);
}

}  // namespace
