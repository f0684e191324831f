#pragma once

#include <cstdio>

#include "quote/PageScan.h"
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

// Writes the capture line (when captureFile is not null), builds table.NewRow and
// table.NewPctChange from the words and hands the row to the view in its colour.
void FormatRow(const QuoteText& quoteText, QuoteTable& table, std::FILE* captureFile,
               DelayedQuoteView& view);

// Copies the word at readPos into row columns first.. (running on past last up to column 78
// when it is longer), blanks the rest of the field and moves readPos past the word and its
// blank. False when the word reached the read limit: it is cut there and no later field is read.
// A figure (figureRoom not kNotAFigure) longer than its room, or cut, is written as
// kFigureTooLong instead; true is then returned in figureTooLong.
bool CopyRowField(const QuoteText& quoteText, int& readPos, QuoteRow& row, int first, int last,
                  int figureRoom, bool& figureTooLong);

// The number at the start of at most `count` characters: leading blanks, an optional sign,
// decimal digits with an optional point and exponent; kNoPctChange when they do not begin with
// a number (such as "N/A"), since the page then gave no percent change.
double ReadPercentChange(const char* text, int count);

}  // namespace quote
