#pragma once

#include <cstdint>
#include <string>

#include "quote/Quote.h"
#include "quote/QuoteTable.h"
#include "quote/RequestPath.h"  // kBatchSize: the slots of one page
#include "quote/SourceStatement.h"

// The steps both quote page parsers share: the start marker, the printable page text after the
// search start, the symbol search by its link and cell forms, the snippet cut at the match and
// the fix of an empty time cell. Fixed-size buffers only: the parsers run once per symbol on the
// window thread and must stay cheap and safe on any bytes.
namespace quote {

inline constexpr int kSymMarkerSkip = 100;    // "sym..<" marker: search starts this far on
inline constexpr int kColumMarkerSkip = 500;  // "colum...<" marker
inline constexpr int kPageTextLimit = 5000;   // page bytes (and characters) looked at per symbol
inline constexpr int kSnippetLength = 800;    // characters cut at a match; a terminator follows
inline constexpr int kSymbolSkip = 100;       // PagePos moves this far past each symbol's match
inline constexpr int kMaxSearchedSymbol = 5;  // longer symbols are never searched for
inline constexpr int kTimeFixLastStart = 792;
inline constexpr char kNotFoundText[] =
    "   symbol not found   0.00    +0.00%       0                  ";
inline constexpr char kUnknownTime[] = "Unknown ET";
inline constexpr int kUnknownWordLength = 8;  // "Unknown " goes in front of a bare "ET"

// Finds the first start marker of the page and sets pagePos after it; lower-cases the page in
// place as far as the scan went (the whole page when there is no marker, pagePos then kept).
void ScanForMarker(char* page, int pageLength, std::int32_t& pagePos);

// The printable text of at most kPageTextLimit page bytes from the search start: every other
// byte (line breaks, control characters, bytes beyond ASCII) drops out. The page is the decoded
// body, so no framing is left to filter. Filtered on demand, as far as a search or snippet
// needs, since a match usually lies near the start.
class PageText {
  public:
    void Start(const char* page, int pageLength, std::int32_t pagePos);
    // Filters until at least `wanted` characters exist or the window is used up; returns the
    // number of characters available.
    int Extend(int wanted);
    bool Exhausted() const { return next_ >= end_; }
    int Length() const { return length_; }
    const char* Text() const { return text_; }

  private:
    const unsigned char* page_ = nullptr;
    int pageLength_ = 0;
    int next_ = 0;  // next page byte to filter
    int end_ = 0;   // first page byte past the window
    int length_ = 0;
    char text_[kPageTextLimit + 1] = {};
};

enum class SymbolForm { NotFound, Link, Cell };

struct SymbolMatch {
    SymbolForm form = SymbolForm::NotFound;
    int position = 0;  // in the page text
};

// First position of the page text where the upper-case symbol (1 to 5 characters) stands as link
// text or as a table cell. One-character symbols are only taken in link form; the link form of a
// longer symbol is not taken where the symbol is the tail of a longer one (XIBM"> is not IBM).
SymbolMatch FindSymbol(PageText& text, const char* symbol, int length);

// The excerpt one symbol's row is cut from: the page text from the match on (or the not-found
// text), Length characters, terminators after them up to and including position kSnippetLength.
struct Snippet {
    char Text[kSnippetLength + 1];
    int Length;
};

// The symbol of one slot, upper-cased, and where the page text shows it.
struct SlotSearch {
    char Symbol[kSlotMaxLength + 1];
    int Length;  // characters of Symbol
    SymbolMatch Match;
};

// What the parser knows of a row beyond its words: whether the symbol was found (and what the
// page's source statement says of it), and the source the page named.
struct RowContext {
    Quote::State state = Quote::State::Found;
    std::string source;
    std::optional<std::string> currency = {};  // of the quote's prices, as the statement says
};

// The context of a searched slot, by the page's source statement (null: none).
RowContext ContextOf(const SlotSearch& search, const SourceStatement* statement);

// Searches the page text from pagePos for the symbol of a non-empty slot. A symbol longer than
// kMaxSearchedSymbol (or of a length the reader cannot give) is not searched for: not found.
SlotSearch SearchSlot(const char* page, int pageLength, std::int32_t pagePos, const char* slot,
                      std::int32_t symbolLength, PageText& pageText);

// Cuts the snippet for a searched slot: at most `length` characters of page text from the match,
// the link or cell opening blanked, or the not-found text; then fixes an empty time cell. The
// rest of the buffer is cleared, so nothing of an earlier symbol's excerpt can be read as this
// one's. Returns true when the page text goes on past the characters cut (only possible when
// length is below kSnippetLength).
bool CutSnippet(const SlotSearch& search, PageText& pageText, int length, Snippet& snippet);

// SearchSlot and CutSnippet of the full kSnippetLength. Returns the match position in the page
// text (0 when not found), which is how far the search start moves on.
int PrepareSnippet(const char* page, int pageLength, std::int32_t pagePos, const char* slot,
                   std::int32_t symbolLength, PageText& pageText, Snippet& snippet);

// How far the search start moves on for this slot, besides kSymbolSkip: the match position in
// the page text, 0 when not found.
int MatchAdvance(const SlotSearch& search);

// A row needs only the first few hundred characters of its snippet, so the parsers first cut a
// short snippet and use its result when everything that decides the row lies well inside it
// (kQuickMargin covers the look-ahead of every step); otherwise they cut the full one.
inline constexpr int kQuickSnippetLength = 400;
inline constexpr int kQuickMargin = 24;
inline bool DecidedWithin(int position, int snippetLength) {
    return position >= 0 && position < snippetLength - kQuickMargin;
}

// Makes the first empty or bare "ET" time cell read "Unknown ET"; text pushed past the end of the
// snippet is lost.
void FixTime(Snippet& snippet);

// Blanks every tag of the snippet text; a "<" without a ">" blanks to the end of the text.
void BlankTags(Snippet& snippet);

// Moves the search start past a symbol: advance (page text characters) plus kSymbolSkip bytes.
void AdvancePagePos(std::int32_t& pagePos, int advance);

// First slot of a batch, or -1 when the batch lies outside the table.
int FirstSlotOfBatch(int batchIndex);

}  // namespace quote
