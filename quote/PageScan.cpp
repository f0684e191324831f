#include "quote/PageScan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "quote/QuoteTable.h"

namespace quote {

namespace {

constexpr char kSymMarker[] = "sym";
constexpr int kSymMarkerLength = 3;
constexpr int kSymMarkerTagOffset = 6;  // the "<" after "sym" and three more characters
constexpr char kColumMarker[] = "colum";
constexpr int kColumMarkerLength = 5;
constexpr int kColumMarkerTagOffset = 8;
constexpr int kMarkerLowerReach = 4;  // bytes lower-cased ahead of the scan position

constexpr int kPageTextChunk = 256;  // characters filtered at a time while searching
constexpr int kLongestPattern = kMaxSearchedSymbol + 2;

// An empty time cell right after a tag ending in ter", and a cell holding only ET.
constexpr char kEmptyTimeCell[] = "ter\"></td";
constexpr char kBareEtCell[] = "ter\">ET</";
constexpr int kTimeCellPatternLength = 9;
constexpr int kTimeCellTextOffset = 5;  // just after the ">"

constexpr char kQuote = '"';

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
bool Printable(unsigned char c) {
    return c >= 32 && c <= 126;
}

std::int32_t ClampToPagePos(long long value) {
    return static_cast<std::int32_t>(
        std::min<long long>(value, std::numeric_limits<std::int32_t>::max()));
}

struct Pattern {
    char text[kLongestPattern + 1] = {};
    int length = 0;

    void Add(char c) { text[length++] = c; }
    void Add(const char* symbol, int count) {
        for (int i = 0; i < count; ++i) {
            Add(symbol[i]);
        }
    }
    bool MatchesAt(const char* pageText, int textLength, int position) const {
        return length > 0 && position + length <= textLength &&
               std::memcmp(pageText + position, text, static_cast<std::size_t>(length)) == 0;
    }
};

// Link text: the symbol, a double quote and ">" (one- and two-character symbols also need the
// "=" before them, and the symbol again after the ">"). Cell: ">", the symbol, "<".
void BuildPatterns(const char* symbol, int length, Pattern& link, Pattern& cell) {
    if (length <= 2) {
        link.Add('=');
        link.Add(symbol, length);
        link.Add(kQuote);
        link.Add('>');
        link.Add(symbol, length);
        if (length == 1) {
            link.Add('<');
            return;  // a lone letter between tags is too common to be taken as the symbol
        }
    } else {
        link.Add(symbol, length);
        link.Add(kQuote);
        link.Add('>');
    }
    cell.Add('>');
    cell.Add(symbol, length);
    cell.Add('<');
}

// Moves the snippet tail right to open `count` positions at `at` and writes `text` there; what
// passes the end of the snippet is lost.
void InsertIntoSnippet(Snippet& snippet, int at, const char* text, int count) {
    const int room = kSnippetLength - at;
    if (room <= 0) {
        return;
    }
    const int written = std::min(count, room);
    const int kept = room - written;
    if (kept > 0) {
        std::memmove(snippet.Text + at + written, snippet.Text + at,
                     static_cast<std::size_t>(kept));
    }
    std::memcpy(snippet.Text + at, text, static_cast<std::size_t>(written));
    snippet.Text[kSnippetLength] = '\0';
}

void WriteNotFound(Snippet& snippet, const char* symbol, int length) {
    int position = 0;
    snippet.Text[position++] = ' ';
    snippet.Text[position++] = ' ';
    for (int i = 0; i < length; ++i) {
        snippet.Text[position++] = symbol[i];
    }
    std::memcpy(snippet.Text + position, kNotFoundText, sizeof(kNotFoundText));
}

}  // namespace

void ScanForMarker(char* page, int pageLength, std::int32_t& pagePos) {
    if (page == nullptr || pageLength <= 0) {
        return;
    }
    int loweredTo = 0;  // bytes before it are lower case
    for (int i = 0; i < pageLength; ++i) {
        const int reach = std::min(i + kMarkerLowerReach, pageLength - 1);
        for (; loweredTo <= reach; ++loweredTo) {
            page[loweredTo] = Lower(page[loweredTo]);
        }
        const int room = pageLength - i;  // bytes from i to the end of the page
        if (room > kSymMarkerTagOffset &&
            std::memcmp(page + i, kSymMarker, kSymMarkerLength) == 0 &&
            page[i + kSymMarkerTagOffset] == '<') {
            pagePos = ClampToPagePos(static_cast<long long>(i) + kSymMarkerSkip);
            return;
        }
        if (room > kColumMarkerTagOffset &&
            std::memcmp(page + i, kColumMarker, kColumMarkerLength) == 0 &&
            page[i + kColumMarkerTagOffset] == '<') {
            pagePos = ClampToPagePos(static_cast<long long>(i) + kColumMarkerSkip);
            return;
        }
    }
}

void PageText::Start(const char* page, int pageLength, std::int32_t pagePos) {
    const bool usable = page != nullptr && pageLength > 0;
    page_ = usable ? reinterpret_cast<const unsigned char*>(page) : nullptr;
    pageLength_ = usable ? pageLength : 0;
    next_ = std::clamp<int>(pagePos, 0, pageLength_);
    end_ = static_cast<int>(
        std::min<long long>(static_cast<long long>(next_) + kPageTextLimit, pageLength_));
    length_ = 0;
    text_[0] = '\0';
}

bool PageText::PrintableAt(int position) const {
    return position < pageLength_ && Printable(page_[position]);
}

int PageText::Extend(int wanted) {
    wanted = std::min(wanted, kPageTextLimit);
    while (length_ < wanted && next_ < end_) {
        const unsigned char byte = page_[next_];
        if (Printable(byte)) {
            text_[length_++] = static_cast<char>(byte);
            ++next_;
            continue;
        }
        // A line break drops out with what follows it when that is the rest of a blank line or a
        // short chunk-length line: look-ahead may pass the window but never the page. Positions
        // are compared against the page length before they are formed, so none can overflow.
        const int p = next_;
        const int left = pageLength_ - p;  // at least 1
        auto printableAhead = [&](int offset) { return offset < left && PrintableAt(p + offset); };
        const bool digitOneNext = left > 1 && page_[p + 1] == '1';
        if (!printableAhead(2)) {
            next_ = p + std::min(4, left);
        } else if (digitOneNext && !printableAhead(3)) {
            next_ = p + std::min(5, left);
        } else if (digitOneNext && !printableAhead(4)) {
            next_ = p + std::min(6, left);
        } else if (digitOneNext && !printableAhead(5)) {
            next_ = p + std::min(7, left);
        } else {
            next_ = p + 1;
        }
    }
    text_[length_] = '\0';
    return length_;
}

SymbolMatch FindSymbol(PageText& text, const char* symbol, int length) {
    if (length < 1 || length > kMaxSearchedSymbol) {
        return {};
    }
    Pattern link;
    Pattern cell;
    BuildPatterns(symbol, length, link, cell);
    const char linkFirst = link.text[0];
    const char cellFirst = '>';
    for (int position = 0;; ++position) {
        if (position + kLongestPattern > text.Length() && !text.Exhausted()) {
            text.Extend(position + kLongestPattern + kPageTextChunk);
        }
        const int textLength = text.Length();
        if (position >= textLength) {
            return {};
        }
        const char c = text.Text()[position];
        if (c != linkFirst && c != cellFirst) {
            continue;
        }
        if (link.MatchesAt(text.Text(), textLength, position)) {
            return {SymbolForm::Link, position};
        }
        if (cell.MatchesAt(text.Text(), textLength, position)) {
            return {SymbolForm::Cell, position};
        }
    }
}

int PrepareSnippet(const char* page, int pageLength, std::int32_t pagePos, const char* slot,
                   std::int32_t symbolLength, PageText& pageText, Snippet& snippet) {
    // Cleared for every symbol, so nothing of an earlier symbol's excerpt can be read as this
    // one's.
    std::memset(snippet.Text, 0, sizeof(snippet.Text));

    // Slots come from the portfolio reader; their stated length is trusted only within the text.
    const int slotLength = static_cast<int>(strnlen(slot, kSlotMaxLength));
    const bool searchable =
        symbolLength >= 1 && symbolLength <= kMaxSearchedSymbol && symbolLength <= slotLength;
    const int shownLength = searchable ? symbolLength : slotLength;
    char symbol[kSlotMaxLength + 1] = {};
    for (int i = 0; i < shownLength; ++i) {
        symbol[i] = Upper(slot[i]);
    }

    SymbolMatch match;
    if (searchable) {
        pageText.Start(page, pageLength, pagePos);
        match = FindSymbol(pageText, symbol, shownLength);
    }
    if (match.form == SymbolForm::NotFound) {
        WriteNotFound(snippet, symbol, shownLength);
        FixTime(snippet);
        return 0;
    }

    const int textLength = pageText.Extend(match.position + kSnippetLength);
    const int copied = std::min(kSnippetLength, textLength - match.position);
    std::memcpy(snippet.Text, pageText.Text() + match.position, static_cast<std::size_t>(copied));
    if (match.form == SymbolForm::Link) {
        // The link text up to its ">" is the symbol itself; the quote's cells follow it.
        int end = 1;
        while (end < copied - 1 && snippet.Text[end] != '>') {
            ++end;
        }
        std::memset(snippet.Text, ' ', static_cast<std::size_t>(end + 1));
    } else {
        snippet.Text[0] = ' ';
    }
    FixTime(snippet);
    return match.position;
}

void FixTime(Snippet& snippet) {
    for (int q = 0; q <= kTimeFixLastStart && snippet.Text[q] != '\0'; ++q) {
        const char* at = snippet.Text + q;
        if (std::memcmp(at, kEmptyTimeCell, kTimeCellPatternLength) == 0) {
            InsertIntoSnippet(snippet, q + kTimeCellTextOffset, kUnknownTime,
                              static_cast<int>(sizeof(kUnknownTime)) - 1);
            return;
        }
        if (std::memcmp(at, kBareEtCell, kTimeCellPatternLength) == 0) {
            InsertIntoSnippet(snippet, q + kTimeCellTextOffset, kUnknownTime, kUnknownWordLength);
            return;
        }
    }
}

void BlankTags(Snippet& snippet) {
    char* text = snippet.Text;
    int i = 0;
    while (i < kSnippetLength && text[i] != '\0') {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        while (i < kSnippetLength && text[i] != '\0' && text[i] != '>') {
            text[i++] = ' ';
        }
        if (i < kSnippetLength && text[i] == '>') {
            text[i++] = ' ';
        }
    }
}

void AdvancePagePos(std::int32_t& pagePos, int advance) {
    pagePos = ClampToPagePos(static_cast<long long>(pagePos) + advance + kSymbolSkip);
}

int FirstSlotOfBatch(int batchIndex) {
    if (batchIndex < 0) {
        return -1;
    }
    const long long first = static_cast<long long>(batchIndex) * kSlotsPerPage;
    if (first + kSlotsPerPage > kTableCapacity) {
        return -1;
    }
    return static_cast<int>(first);
}

}  // namespace quote
