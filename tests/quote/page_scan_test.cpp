// The page steps both parsers share: marker, printable page text, symbol forms, snippet, time fix.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstring>
#include <string>

#include "quote/PageScan.h"
#include "quote/QuoteTable.h"

namespace {

using quote::PageText;
using quote::Snippet;
using quote::SymbolForm;

std::string Filler(int count) {
    return std::string(static_cast<std::size_t>(count), 'x');
}

std::string FilteredText(const std::string& page, std::int32_t pagePos = 0) {
    PageText text;
    text.Start(page.data(), static_cast<int>(page.size()), pagePos);
    text.Extend(quote::kPageTextLimit);
    return std::string(text.Text(), static_cast<std::size_t>(text.Length()));
}

Snippet Make(const std::string& text) {
    Snippet snippet{};
    const std::size_t length = std::min(text.size(), sizeof(snippet.Text) - 1);
    text.copy(snippet.Text, length);
    snippet.Length = static_cast<int>(length);
    return snippet;
}

std::string SnippetText(const Snippet& snippet) {
    EXPECT_EQ(snippet.Length, static_cast<int>(strnlen(snippet.Text, sizeof(snippet.Text))));
    return std::string(snippet.Text, strnlen(snippet.Text, sizeof(snippet.Text)));
}

// Snippet for one slot, searched from position 0 of the page.
std::string SnippetFor(const std::string& page, const char* symbol, int length) {
    PageText text;
    Snippet snippet;
    std::memset(snippet.Text, 'z', sizeof(snippet.Text));  // must not show through
    char slot[quote::kSlotSize] = {};
    std::strncpy(slot, symbol, quote::kSlotMaxLength);
    quote::PrepareSnippet(page.data(), static_cast<int>(page.size()), 0, slot, length, text,
                          snippet);
    return SnippetText(snippet);
}

TEST(MarkerScan, FirstMarkerSetsSearchStart) {
    struct Case {
        const char* name;
        std::string page;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"Symbol< at 2000", Filler(2000) + "Symbol<td>" + Filler(50), 2100},
        {"SYMBOL in capitals", Filler(10) + "SYMBOL<" + Filler(10), 110},
        {"colum, three more and <", Filler(2000) + "Columns <td>" + Filler(50), 2500},
        {"colum... at 2000, < at 2008", Filler(2000) + "COLUMxyz<" + Filler(3), 2500},
        {"earlier marker wins", Filler(5) + "columabc<" + Filler(5) + "symbol<" + Filler(5), 505},
        {"any three characters between sym and <", Filler(5) + "sym-_:<" + Filler(5), 105},
        {"< too early is no marker", Filler(5) + "symb<" + Filler(20), -7},
        {"marker cut by the page end", Filler(5) + "symbol", -7},
        {"colum marker cut by the end", Filler(5) + "columabc", -7},
        {"empty page", "", -7},
    };
    for (const auto& c : cases) {
        std::string page = c.page;
        std::int32_t pagePos = -7;
        quote::ScanForMarker(page.data(), static_cast<int>(page.size()), pagePos);
        EXPECT_EQ(pagePos, c.expected) << c.name;
    }
}

TEST(MarkerScan, LowerCasesThePageUpToFourBytesPastTheMarker) {
    std::string page = "ABC<SYMBOL<TD>ABCDEFGH";
    std::int32_t pagePos = 0;
    quote::ScanForMarker(page.data(), static_cast<int>(page.size()), pagePos);
    EXPECT_EQ(pagePos, 104);
    EXPECT_EQ(page, "abc<symboL<TD>ABCDEFGH");

    std::string noMarker = "<TD>MSFT</TD>";
    pagePos = 321;
    quote::ScanForMarker(noMarker.data(), static_cast<int>(noMarker.size()), pagePos);
    EXPECT_EQ(pagePos, 321);
    EXPECT_EQ(noMarker, "<td>msft</td>");
}

// The page is a decoded body: every byte that is not printable text drops out alone, and the
// text around it is kept whole, digits on a line of their own included (they are a figure, not
// a chunk size).
TEST(PageTextFilter, DropsEveryByteThatIsNotPrintableAndNothingElse) {
    struct Case {
        const char* name;
        std::string page;
        std::string expected;
    };
    const Case cases[] = {
        {"a line of hexadecimal digits stays", "ab\r\n1f40\r\ncd", "ab1f40cd"},
        {"a one-character line stays", "ab\r\n5\r\ncd", "ab5cd"},
        {"lines starting with 1 stay", "a\r\n1a\r\nb\r\n1ab\r\nc", "a1ab1abc"},
        {"empty line goes", "ab\r\n\r\ncd", "abcd"},
        {"single line feed", "ab\ncd", "abcd"},
        {"bytes 127 and above are dropped",
         "a\x7f"
         "bc\xc3\xa9xyz",
         "abcxyz"},
        {"a tab and a control byte go alone", "a\tb\x01zzz", "abzzz"},
        {"a control byte at the page end", "abc\r", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilteredText(c.page), c.expected) << c.name;
    }
}

TEST(PageTextFilter, WindowOfFiveThousandBytesFromTheSearchStart) {
    const std::string page = Filler(100) + std::string(6000, 'a');
    EXPECT_EQ(FilteredText(page, 100), std::string(5000, 'a'));
    EXPECT_EQ(FilteredText(page, 5500), std::string(600, 'a'));
    EXPECT_EQ(FilteredText(page, 7000), "");  // past the page end
    EXPECT_EQ(FilteredText(page, -50), Filler(100) + std::string(4900, 'a'));
}

TEST(PageTextFilter, FilteringOnDemandGivesTheSameText) {
    std::string page;
    for (int i = 0; i < 300; ++i) {
        page += "<td>" + std::to_string(i) + "</td>\r\n1a\r\n";
    }
    PageText text;
    text.Start(page.data(), static_cast<int>(page.size()), 0);
    for (int wanted = 7; wanted < quote::kPageTextLimit; wanted += 7) {
        text.Extend(wanted);
    }
    EXPECT_EQ(std::string(text.Text(), static_cast<std::size_t>(text.Length())),
              FilteredText(page));
}

TEST(SymbolSearch, LinkAndCellFormsForEachLength) {
    struct Case {
        const char* symbol;
        std::string page;
        SymbolForm form;
        int position;
    };
    const Case cases[] = {
        {"T", "xx=T\">T</a>", SymbolForm::Link, 2},
        {"T", "xx<td>T</td>", SymbolForm::NotFound, 0},  // a lone letter cell is no symbol
        {"T", "xx=T\">T>", SymbolForm::NotFound, 0},
        {"GE", "=GE\">GE</a>", SymbolForm::Link, 0},
        {"GE", "<td>GE</td>", SymbolForm::Cell, 3},
        {"GE", "GE\">GE", SymbolForm::NotFound, 0},  // needs the "="
        {"IBM", "s=IBM\">IBM</a>", SymbolForm::Link, 2},
        {"IBM", "<td>IBM</td>", SymbolForm::Cell, 3},
        {"MSFT", "<b>MSFT</b>", SymbolForm::Cell, 2},
        {"MSFT", "a MSFT\">", SymbolForm::Link, 2},
        {"MSFT", "<b>MSFTX</b>", SymbolForm::NotFound, 0},
        {"AAPLX", ">AAPLX<", SymbolForm::Cell, 0},
        {"MSFT", "<td>msft</td>", SymbolForm::NotFound, 0},  // the page is compared exactly
        {"MSFT", ">MSF", SymbolForm::NotFound, 0},           // cut by the text end
        // The link of a longer symbol that ends in this one is that symbol's, not this one's.
        {"IBM", "s=XIBM\">XIBM</a>", SymbolForm::NotFound, 0},
        {"IBM", "s=XIBM\">XIBM</a><td>IBM</td>", SymbolForm::Cell, 19},
        {"B.B", "s=BRK.B\">", SymbolForm::NotFound, 0},
        {"DJI", "s=%5EDJI\">", SymbolForm::NotFound, 0},
        {"DJI", "s=^DJI\">", SymbolForm::NotFound, 0},
        {"IBM", "IBM\">", SymbolForm::Link, 0},  // at the start of the text
        {"IBM", "x/IBM\">", SymbolForm::NotFound, 0},
    };
    for (const auto& c : cases) {
        PageText text;
        text.Start(c.page.data(), static_cast<int>(c.page.size()), 0);
        const auto match =
            quote::FindSymbol(text, c.symbol, static_cast<int>(std::strlen(c.symbol)));
        EXPECT_EQ(match.form, c.form) << c.symbol << " in " << c.page;
        if (c.form != SymbolForm::NotFound) {
            EXPECT_EQ(match.position, c.position) << c.symbol << " in " << c.page;
        }
    }
}

TEST(SymbolSearch, FirstMatchingPositionWins) {
    PageText text;
    const std::string page = "<td>IBM</td> IBM\">";
    text.Start(page.data(), static_cast<int>(page.size()), 0);
    const auto match = quote::FindSymbol(text, "IBM", 3);
    EXPECT_EQ(match.form, SymbolForm::Cell);
    EXPECT_EQ(match.position, 3);
}

TEST(Snippet, BlanksTheLinkOrTheCellOpeningAndUpperCasesTheSymbol) {
    EXPECT_EQ(SnippetFor("<a href=\"q?s=MSFT\">MSFT</a><td>1</td>", "msft", 4),
              "      MSFT</a><td>1</td>");
    EXPECT_EQ(SnippetFor("<a href=\"q?s=T\">T</a>", "t", 1), "    T</a>");
    EXPECT_EQ(SnippetFor("<td>GE</td><td>2</td>", "ge", 2), " GE</td><td>2</td>");
    const std::string long800 = "<td>IBM</td>" + std::string(1000, 'y');
    EXPECT_EQ(SnippetFor(long800, "IBM", 3), " IBM</td>" + std::string(791, 'y'));
}

TEST(Snippet, NotFoundTextForAnyLengthAndForSixCharacterSlots) {
    const std::string page = "<td>MSFT</td>";
    EXPECT_EQ(SnippetFor(page, "abc", 3), std::string("  ABC") + quote::kNotFoundText);
    EXPECT_EQ(SnippetFor(page, "abcde", 5), std::string("  ABCDE") + quote::kNotFoundText);
    EXPECT_EQ(SnippetFor(page, "abcdef", 6), std::string("  ABCDEF") + quote::kNotFoundText);
    // A length the reader cannot give is treated like a slot too long to search for.
    EXPECT_EQ(SnippetFor("<td>MSFT</td>", "MSFT", 0), std::string("  MSFT") + quote::kNotFoundText);
    EXPECT_EQ(SnippetFor("<td>MSFT</td>", "MSFT", 99),
              std::string("  MSFT") + quote::kNotFoundText);
    EXPECT_EQ(std::strlen(quote::kNotFoundText), 62u);
}

TEST(Snippet, AdvanceIsTheMatchPositionInThePageText) {
    const std::string page = "ab\r\n\r\ncd<td>IBM</td>";
    PageText text;
    Snippet snippet;
    EXPECT_EQ(quote::PrepareSnippet(page.data(), static_cast<int>(page.size()), 0, "IBM", 3, text,
                                    snippet),
              7);  // the four line-break bytes are not counted
    EXPECT_EQ(quote::PrepareSnippet(page.data(), static_cast<int>(page.size()), 0, "XOM", 3, text,
                                    snippet),
              0);
}

TEST(TimeFix, EmptyAndBareEtCellsReadUnknownEt) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"empty cell", " X<td align=\"center\"></td><td>1",
         " X<td align=\"center\">Unknown ET</td><td>1"},
        {"bare ET cell", " X<td align=\"center\">ET</td>",
         " X<td align=\"center\">Unknown ET</td>"},
        {"only the first place changes", " <p class=\"center\"></td><q center\"></td>",
         " <p class=\"center\">Unknown ET</td><q center\"></td>"},
        {"other cells stay", " <td align=\"center\">4:00pm ET</td>",
         " <td align=\"center\">4:00pm ET</td>"},
    };
    for (const auto& c : cases) {
        Snippet snippet = Make(c.before);
        quote::FixTime(snippet);
        EXPECT_EQ(SnippetText(snippet), c.after) << c.name;
    }
}

TEST(TimeFix, WhatIsPushedPastTheEndIsLost) {
    Snippet snippet = Make(std::string(780, 'a') + "ter\"></td" + std::string(11, 'b'));
    quote::FixTime(snippet);
    EXPECT_EQ(SnippetText(snippet), std::string(780, 'a') + "ter\">Unknown ET</td" + "b");

    // A cell starting at position 793 is past the last place looked at.
    const std::string lateText = std::string(793, 'a') + "ter\">ET";
    Snippet late = Make(lateText);
    quote::FixTime(late);
    EXPECT_EQ(SnippetText(late), lateText);

    // The insert near the end writes only what fits.
    Snippet edge = Make(std::string(791, 'a') + "ter\"></td");
    quote::FixTime(edge);
    EXPECT_EQ(SnippetText(edge), std::string(791, 'a') + "ter\">Unkn");
}

TEST(TagsOut, BlanksEveryTagAndAnOpenTagToTheEnd) {
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {" A<b>B</b>C", " A   B    C"},
        {" A<td align=\"x\">1", " A" + std::string(14, ' ') + "1"},
        {" A<unclosed 1 2 3", " A" + std::string(15, ' ')},
        {" a>b", " a>b"},
    };
    for (const auto& c : cases) {
        Snippet snippet = Make(c.before);
        quote::BlankTags(snippet);
        EXPECT_EQ(SnippetText(snippet), c.after) << c.before;
    }
}

TEST(PagePos, AdvancesPastTheMatchAndNeverOverflows) {
    std::int32_t pagePos = 2100;
    quote::AdvancePagePos(pagePos, 37);
    EXPECT_EQ(pagePos, 2237);
    pagePos = 2147483600;
    quote::AdvancePagePos(pagePos, 4000);
    EXPECT_EQ(pagePos, 2147483647);
    EXPECT_EQ(quote::FirstSlotOfBatch(0), 0);
    EXPECT_EQ(quote::FirstSlotOfBatch(99), 1980);
    EXPECT_EQ(quote::FirstSlotOfBatch(199), 3980);
    EXPECT_EQ(quote::FirstSlotOfBatch(200), -1);
    EXPECT_EQ(quote::FirstSlotOfBatch(-1), -1);
}

}  // namespace
