#include "quote/DelayedRowFormat.h"
#include "quote/AsciiChars.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace quote {

bool CopyRowField(const QuoteText& quoteText, int& readPos, QuoteRow& row, int first, int last,
                  int figureRoom, bool& figureTooLong) {
    int wordEnd = readPos;
    while (wordEnd < quoteText.Length && quoteText.Text[wordEnd] != ' ') {
        ++wordEnd;
    }
    const bool cut = wordEnd > kQuoteTextReadLimit;
    figureTooLong =
        figureRoom != delayed_row::kNotAFigure && (cut || wordEnd - readPos > figureRoom);
    int column = first;
    if (figureTooLong) {
        for (const char* c = kFigureTooLong; *c != '\0'; ++c) {
            row.Text[column++] = *c;
        }
        readPos = std::min(wordEnd, kQuoteTextReadLimit);
    } else {
        for (; readPos < wordEnd && readPos < kQuoteTextReadLimit; ++readPos, ++column) {
            if (column <= kQuoteRowLastColumn) {
                row.Text[column] = quoteText.Text[readPos];
            }
        }
    }
    for (; column <= last; ++column) {
        row.Text[column] = ' ';
    }
    if (cut) {
        return false;
    }
    if (readPos < quoteText.Length) {
        ++readPos;  // the blank after the word
    }
    return true;
}

double ReadPercentChange(const char* text, int count) {
    int i = 0;
    while (i < count && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < count && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Only a plain decimal number counts: no "inf", "nan" or hexadecimal forms.
    const bool number = i < count && (IsDigit(text[i]) ||
                                      (text[i] == '.' && i + 1 < count && IsDigit(text[i + 1])));
    if (!number) {
        return kNoPctChange;
    }
    double value = 0.0;
    const auto result = std::from_chars(text + i, text + count, value, std::chars_format::general);
    if (result.ec != std::errc()) {
        return kNoPctChange;
    }
    return negative ? -value : value;
}

void FormatRow(const QuoteText& quoteText, QuoteTable& table, std::FILE* captureFile,
               DelayedQuoteView& view) {
    if (captureFile != nullptr) {
        std::fwrite(quoteText.Text, 1, static_cast<std::size_t>(quoteText.Length), captureFile);
        std::fputc('\n', captureFile);
    }

    QuoteRow& row = table.NewRow;
    std::memset(row.Text, ' ', kQuoteRowLastColumn + 1);
    row.Text[kQuoteRowSize - 1] = '\0';

    table.NewPctChange = 0.0;
    int readPos = 1;  // after the leading blank
    int field = 0;
    bool changeTooLong = false;
    for (const RowField& columns : delayed_row::kPageOrder) {
        const bool hasWord = readPos < quoteText.Length;
        bool tooLong = false;
        const bool whole = CopyRowField(quoteText, readPos, row, columns.first, columns.last(),
                                        delayed_row::kFigureRoom[field], tooLong);
        if (field == delayed_row::kPercentInPageOrder && hasWord) {
            table.NewPctChange = ReadPercentChange(row.Text + delayed_row::kPercent.first,
                                                   delayed_row::kPercentReadLength);
        }
        changeTooLong = changeTooLong || (tooLong && columns.first == delayed_row::kChange.first);
        if (!whole) {
            break;
        }
        ++field;
    }
    // A row without a percent change gets no sign: "N/A" stands alone; so does a change too
    // long to show.
    if (row.Text[0] != ' ' && HasPctChange(table.NewPctChange) && !changeTooLong) {
        row.Text[delayed_row::kSignColumn] = table.NewPctChange >= 0.0 ? '+' : '-';
    }

    view.AddRowToViews(row, DelayedRowColour(table.NewPctChange));
}

}  // namespace quote
