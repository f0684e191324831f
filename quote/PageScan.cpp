#include "quote/PageScan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "quote/QuoteTable.h"
#include "quote/TextSearch.h"

namespace quote {

namespace {

constexpr char kSymMarker[] = "sym";
constexpr int kSymMarkerLength = 3;
constexpr int kSymMarkerTagOffset = 6;  // the "<" after "sym" and three more characters
constexpr char kColumMarker[] = "colum";
constexpr int kColumMarkerLength = 5;
constexpr int kColumMarkerTagOffset = 8;
constexpr int kMarkerLowerReach = 4;  // bytes past the marker's start left lower case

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
// A character that can stand inside a ticker symbol (BRK.B, ^DJI, BF-B).
bool IsSymbolChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '^' || c == '_' || c == '/';
}

constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;

std::uint64_t LoadWord(const void* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}

// Lower-cases the ASCII capitals of bytes [from, to), eight at a time where it can.
void LowerCase(char* bytes, int from, int to) {
    int i = from;
    for (; i + 8 <= to; i += 8) {
        const std::uint64_t word = LoadWord(bytes + i);
        const std::uint64_t seven = word & ~kByteHighs;
        const std::uint64_t atLeastA = seven + kByteOnes * (0x80 - 'A');
        const std::uint64_t aboveZ = seven + kByteOnes * (0x7F - 'Z');
        const std::uint64_t capitals = (atLeastA ^ aboveZ) & ~word & kByteHighs;
        const std::uint64_t lowered = word | (capitals >> 2);
        std::memcpy(bytes + i, &lowered, sizeof(lowered));
    }
    for (; i < to; ++i) {
        bytes[i] = Lower(bytes[i]);
    }
}

// Length of the run of printable bytes at the start of `bytes`, at most `limit`; eight bytes at a
// time while none of them is a control character, byte 127 or a byte of 128 or more.
int PrintableRun(const unsigned char* bytes, int limit) {
    int run = 0;
    while (run + 8 <= limit) {
        const std::uint64_t word = LoadWord(bytes + run);
        const std::uint64_t del = word ^ (kByteOnes * 0x7F);
        const std::uint64_t below32 = (word - kByteOnes * 0x20) & ~word & kByteHighs;
        const std::uint64_t isDel = (del - kByteOnes) & ~del & kByteHighs;
        if (((word & kByteHighs) | below32 | isDel) != 0) {
            break;
        }
        run += 8;
    }
    while (run < limit && Printable(bytes[run])) {
        ++run;
    }
    return run;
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
    snippet.Length = std::min(snippet.Length + written, kSnippetLength);
}

void WriteNotFound(Snippet& snippet, const char* symbol, int length) {
    int position = 0;
    snippet.Text[position++] = ' ';
    snippet.Text[position++] = ' ';
    for (int i = 0; i < length; ++i) {
        snippet.Text[position++] = symbol[i];
    }
    std::memcpy(snippet.Text + position, kNotFoundText, sizeof(kNotFoundText));
    snippet.Length = position + static_cast<int>(sizeof(kNotFoundText)) - 1;
}

}  // namespace

void ScanForMarker(char* page, int pageLength, std::int32_t& pagePos) {
    if (page == nullptr || pageLength <= 0) {
        return;
    }
    // The markers match in any letter case; the page ends up lower case from its start to
    // kMarkerLowerReach bytes past the marker (all of it when there is none).
    auto lowerEquals = [&](int at, const char* word, int length) {
        if (at < 0) {
            return false;
        }
        for (int k = 0; k < length; ++k) {
            if (Lower(page[at + k]) != word[k]) {
                return false;
            }
        }
        return true;
    };
    // Where a marker stands whose "<" is at `tag`, or -1; the colum marker would start earlier.
    // A later "<" cannot close an earlier marker: that would need "sym" inside "colum".
    auto markerBefore = [&](int tag, long long& skip) {
        if (lowerEquals(tag - kColumMarkerTagOffset, kColumMarker, kColumMarkerLength)) {
            skip = kColumMarkerSkip;
            return tag - kColumMarkerTagOffset;
        }
        if (lowerEquals(tag - kSymMarkerTagOffset, kSymMarker, kSymMarkerLength)) {
            skip = kSymMarkerSkip;
            return tag - kSymMarkerTagOffset;
        }
        return -1;
    };
    int loweredEnd = pageLength;
    // Every marker ends in a "<", so only the places before each "<" need a look.
    for (int tag = FindChar(page, 0, pageLength, '<'); tag >= 0;
         tag = FindChar(page, tag + 1, pageLength, '<')) {
        long long skip = 0;
        const int marker = markerBefore(tag, skip);
        if (marker >= 0) {
            pagePos = ClampToPagePos(static_cast<long long>(marker) + skip);
            loweredEnd = std::min(marker + kMarkerLowerReach + 1, pageLength);
            break;
        }
    }
    LowerCase(page, 0, loweredEnd);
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

int PageText::Extend(int wanted) {
    wanted = std::min(wanted, kPageTextLimit);
    while (length_ < wanted && next_ < end_) {
        const int run = PrintableRun(page_ + next_, std::min(end_ - next_, wanted - length_));
        std::memcpy(text_ + length_, page_ + next_, static_cast<std::size_t>(run));
        length_ += run;
        next_ += run;
        if (length_ >= wanted || next_ >= end_) {
            break;
        }
        ++next_;  // a byte that is not printable text drops out alone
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
    // Every form holds the symbol's first character, one place after the form's start ("=" or
    // ">" first) or right at it (link text of three or more characters). Visiting those places
    // in page-text order visits the possible starts in order too.
    const int linkOffset = length <= 2 ? 1 : 0;
    for (int at = 0;; ++at) {
        int textLength = text.Length();
        int found = FindChar(text.Text(), at, textLength, symbol[0]);
        while (found < 0 && !text.Exhausted()) {
            text.Extend(textLength + kPageTextChunk);
            found = FindChar(text.Text(), textLength, text.Length(), symbol[0]);
            textLength = text.Length();
        }
        if (found < 0) {
            return {};
        }
        if (found + kLongestPattern > textLength && !text.Exhausted()) {
            textLength = text.Extend(found + kLongestPattern + kPageTextChunk);
        }
        at = found;
        const char* chars = text.Text();
        if (linkOffset == 1 && at >= 1 && link.MatchesAt(chars, textLength, at - 1)) {
            return {SymbolForm::Link, at - 1};
        }
        if (at >= 1 && cell.MatchesAt(chars, textLength, at - 1)) {
            return {SymbolForm::Cell, at - 1};
        }
        // XIBM"> is the link of another symbol, not IBM's.
        if (linkOffset == 0 && link.MatchesAt(chars, textLength, at) &&
            (at == 0 || !IsSymbolChar(chars[at - 1]))) {
            return {SymbolForm::Link, at};
        }
    }
}

SlotSearch SearchSlot(const char* page, int pageLength, std::int32_t pagePos, const char* slot,
                      std::int32_t symbolLength, PageText& pageText) {
    SlotSearch search{};
    // Slots come from the portfolio reader; their stated length is trusted only within the text.
    const int slotLength = static_cast<int>(strnlen(slot, kSlotMaxLength));
    const bool searchable =
        symbolLength >= 1 && symbolLength <= kMaxSearchedSymbol && symbolLength <= slotLength;
    search.Length = searchable ? symbolLength : slotLength;
    for (int i = 0; i < search.Length; ++i) {
        search.Symbol[i] = Upper(slot[i]);
    }
    pageText.Start(page, pageLength, pagePos);
    if (searchable) {
        search.Match = FindSymbol(pageText, search.Symbol, search.Length);
    }
    return search;
}

bool CutSnippet(const SlotSearch& search, PageText& pageText, int length, Snippet& snippet) {
    std::memset(snippet.Text, 0, sizeof(snippet.Text));
    length = std::clamp(length, 0, kSnippetLength);
    if (search.Match.form == SymbolForm::NotFound) {
        WriteNotFound(snippet, search.Symbol, search.Length);
        FixTime(snippet);
        return false;
    }

    const int from = search.Match.position;
    // One character more than the cut tells whether the text goes on past it.
    const int available = pageText.Extend(from + length + 1) - from;
    const int copied = std::min(length, available);
    std::memcpy(snippet.Text, pageText.Text() + from, static_cast<std::size_t>(copied));
    snippet.Length = copied;
    if (search.Match.form == SymbolForm::Link) {
        // The link text up to its ">" is the symbol itself; the quote's cells follow it.
        const void* close =
            copied > 1 ? std::memchr(snippet.Text + 1, '>', static_cast<std::size_t>(copied - 1))
                       : nullptr;
        const int end =
            close != nullptr ? static_cast<int>(static_cast<const char*>(close) - snippet.Text) : 0;
        std::memset(snippet.Text, ' ', static_cast<std::size_t>(end) + 1);
    } else {
        snippet.Text[0] = ' ';
    }
    FixTime(snippet);
    return available > copied;
}

int PrepareSnippet(const char* page, int pageLength, std::int32_t pagePos, const char* slot,
                   std::int32_t symbolLength, PageText& pageText, Snippet& snippet) {
    const SlotSearch search = SearchSlot(page, pageLength, pagePos, slot, symbolLength, pageText);
    CutSnippet(search, pageText, kSnippetLength, snippet);
    return MatchAdvance(search);
}

RowContext ContextOf(const SlotSearch& search, const SourceStatement* statement) {
    RowContext context;
    if (search.Match.form == SymbolForm::NotFound) {
        context.state = Quote::State::NotFound;
    } else if (statement != nullptr) {
        context.state =
            StatedState(std::string_view(search.Symbol, static_cast<size_t>(search.Length)),
                        statement->unavailable, statement->delisted, Quote::State::Found);
    }
    if (statement != nullptr) {
        context.source = statement->name;
        if (search.Match.form != SymbolForm::NotFound) {
            context.currency = StatedCurrency(
                *statement, std::string_view(search.Symbol, static_cast<size_t>(search.Length)));
        }
    }
    return context;
}

int MatchAdvance(const SlotSearch& search) {
    return search.Match.form == SymbolForm::NotFound ? 0 : search.Match.position;
}

void FixTime(Snippet& snippet) {
    // Both cells follow a tag ending in ter" and its ">": look at each ">" of the text.
    const int last = std::min(kTimeFixLastStart, snippet.Length - kTimeCellPatternLength);
    const int closeOffset = kTimeCellTextOffset - 1;
    for (int close = FindChar(snippet.Text, closeOffset, last + closeOffset + 1, '>'); close >= 0;
         close = FindChar(snippet.Text, close + 1, last + closeOffset + 1, '>')) {
        const int q = close - closeOffset;
        const char* at = snippet.Text + q;
        if (at[0] != kEmptyTimeCell[0] || at[closeOffset - 1] != kQuote) {
            continue;
        }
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
    const int length = snippet.Length;
    for (int open = FindChar(text, 0, length, '<'); open >= 0;
         open = FindChar(text, open, length, '<')) {
        const int close = FindChar(text, open, length, '>');
        const int end = close >= 0 ? close + 1 : length;
        std::memset(text + open, ' ', static_cast<std::size_t>(end - open));
        open = end;
    }
}

void AdvancePagePos(std::int32_t& pagePos, int advance) {
    pagePos = ClampToPagePos(static_cast<long long>(pagePos) + advance + kSymbolSkip);
}

int FirstSlotOfBatch(int batchIndex) {
    if (batchIndex < 0) {
        return -1;
    }
    const long long first = static_cast<long long>(batchIndex) * kBatchSize;
    if (first + kBatchSize > kTableCapacity) {
        return -1;
    }
    return static_cast<int>(first);
}

}  // namespace quote
