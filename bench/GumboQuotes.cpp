#include "bench/GumboQuotes.h"

#include <gumbo.h>

#include <cstring>

namespace bench {

namespace {

constexpr int kCellTextSize = 128;
constexpr int kMaxCells = 8;

struct CellText {
    char text[kCellTextSize];
    int length;
};

// Appends the text under node, with a no-break space (U+00A0) read as a blank.
void AppendText(const GumboNode* node, CellText& cell) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE) {
        for (const char* p = node->v.text.text; *p != '\0'; ++p) {
            char c = *p;
            if (static_cast<unsigned char>(c) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
                c = ' ';
                ++p;
            }
            if (cell.length < kCellTextSize - 1) {
                cell.text[cell.length++] = c;
            }
        }
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT) {
        return;
    }
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        AppendText(static_cast<const GumboNode*>(children.data[i]), cell);
    }
}

// The cell's text without surrounding blanks, as [begin, end).
void Trimmed(const CellText& cell, const char*& begin, const char*& end) {
    begin = cell.text;
    end = cell.text + cell.length;
    while (begin < end && (*begin == ' ' || *begin == '\n' || *begin == '\t')) {
        ++begin;
    }
    while (end > begin && (end[-1] == ' ' || end[-1] == '\n' || end[-1] == '\t')) {
        --end;
    }
}

void SetField(QuoteFields& quote, int index, const char* begin, const char* end) {
    std::size_t length = static_cast<std::size_t>(end - begin);
    if (length > kFieldSize - 1) {
        length = kFieldSize - 1;
    }
    std::memcpy(quote.field[index], begin, length);
    quote.field[index][length] = '\0';
}

struct Extraction {
    PageKind kind;
    const char* const* symbols;
    int symbolCount;
    PageQuotes* out;
    int nextSymbol = 0;  // rows come in the order asked, so the search starts past the last
};

void TakeRow(const GumboNode* row, Extraction& x) {
    CellText cells[kMaxCells];
    int cellCount = 0;
    const GumboVector& children = row->v.element.children;
    for (unsigned i = 0; i < children.length && cellCount < kMaxCells; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_TD) {
            cells[cellCount].length = 0;
            AppendText(child, cells[cellCount]);
            ++cellCount;
        }
    }
    if (cellCount == 0) {
        return;  // the header row holds th cells only
    }
    const char* begin;
    const char* end;
    Trimmed(cells[0], begin, end);
    const std::size_t symbolLength = static_cast<std::size_t>(end - begin);
    for (int s = x.nextSymbol; s < x.symbolCount; ++s) {
        const char* wanted = x.symbols[s];
        if (std::strlen(wanted) != symbolLength || std::memcmp(wanted, begin, symbolLength) != 0) {
            continue;
        }
        QuoteFields& quote = x.out->quotes[s];
        quote.found = true;
        ++x.out->found;
        x.nextSymbol = s + 1;
        SetField(quote, 0, begin, end);
        int field = 1;
        for (int c = 1; c < cellCount && field < kQuoteFields; ++c) {
            Trimmed(cells[c], begin, end);
            if (x.kind == PageKind::Delayed && c == 1) {
                // "2:15pm ET": the time and its zone are two fields
                const char* blank = static_cast<const char*>(std::memchr(begin, ' ', end - begin));
                SetField(quote, field++, begin, blank != nullptr ? blank : end);
                SetField(quote, field++, blank != nullptr ? blank + 1 : end, end);
                continue;
            }
            SetField(quote, field++, begin, end);
        }
        return;
    }
}

void Walk(const GumboNode* node, Extraction& x) {
    if (node->type != GUMBO_NODE_ELEMENT) {
        return;
    }
    if (node->v.element.tag == GUMBO_TAG_TR) {
        TakeRow(node, x);
        return;
    }
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        Walk(static_cast<const GumboNode*>(children.data[i]), x);
    }
}

}  // namespace

void ExtractQuotesWithGumbo(std::string_view html, PageKind kind, const char* const* symbols,
                            int symbolCount, PageQuotes& out) {
    out = PageQuotes{};
    Extraction x{kind, symbols, symbolCount < kMaxPageSymbols ? symbolCount : kMaxPageSymbols,
                 &out};
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    Walk(parsed->root, x);
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
}

}  // namespace bench
