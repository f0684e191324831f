#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "quote/PageScan.h"
#include "quote/Quote.h"
#include "quote/QuoteTable.h"
#include "quote/QuoteView.h"

// Lays the words of one delayed quote into the fixed columns of its row and shows the row.
namespace quote {

inline constexpr int kQuoteTextBlanks = 8;      // the leading blank and one after each of 7 words
inline constexpr int kQuoteTextReadLimit = 80;  // words are never read from this position on

// The squeezed words of one quote: a blank, then at most seven words each followed by a blank.
struct QuoteText {
    char Text[kSnippetLength + 1];
    int Length;
};

// Writes the capture line (when captureFile is not null), builds table.NewRow and, from the same
// words, table.NewQuote, and hands the row to the view in its colour.
void FormatRow(const QuoteText& quoteText, const RowContext& context, QuoteTable& table,
               std::FILE* captureFile, DelayedQuoteView& view);

// A word laid into a row: the word as read, whether it was cut at the read limit (no later
// field is read then), and whether it is a figure too long for its field.
struct LaidWord {
    std::string_view text;
    bool whole = true;
    bool tooLong = false;
};

// Copies the word at readPos into row columns first.. (running on past last up to column 78
// when it is longer), blanks the rest of the field and moves readPos past the word and its
// blank. A word that reaches the read limit is cut there. A figure (figureRoom not kNotAFigure)
// longer than its room, or cut, is written as kFigureTooLong instead.
LaidWord CopyRowField(const QuoteText& quoteText, int& readPos, QuoteRow& row, int first, int last,
                      int figureRoom);

}  // namespace quote
