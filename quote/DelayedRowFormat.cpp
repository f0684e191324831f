#include "quote/DelayedRowFormat.h"
#include "quote/AsciiChars.h"

#include <algorithm>
#include <cstring>

namespace quote {

LaidWord CopyRowField(const QuoteText& quoteText, int& readPos, QuoteRow& row, int first, int last,
                      int figureRoom) {
    int wordEnd = readPos;
    while (wordEnd < quoteText.Length && quoteText.Text[wordEnd] != ' ') {
        ++wordEnd;
    }
    LaidWord laid;
    laid.whole = wordEnd <= kQuoteTextReadLimit;
    const int readEnd = std::min(wordEnd, kQuoteTextReadLimit);
    laid.text = std::string_view(quoteText.Text + std::min(readPos, readEnd),
                                 static_cast<size_t>(std::max(readEnd - readPos, 0)));
    laid.tooLong = figureRoom != delayed_row::kNotAFigure &&
                   (!laid.whole || static_cast<int>(laid.text.size()) > figureRoom);
    int column = first;
    if (laid.tooLong) {
        for (const char* c = kFigureTooLong; *c != '\0'; ++c) {
            row.Text[column++] = *c;
        }
    } else {
        for (const char c : laid.text) {
            if (column <= kQuoteRowLastColumn) {
                row.Text[column] = c;
            }
            ++column;
        }
    }
    readPos = readEnd;
    for (; column <= last; ++column) {
        row.Text[column] = ' ';
    }
    if (laid.whole && readPos < quoteText.Length) {
        ++readPos;  // the blank after the word
    }
    return laid;
}

namespace {

// A figure as the row shows it: "N/A" for one too long for its field.
Figure FigureOf(const LaidWord& word, bool percent = false) {
    if (word.tooLong) {
        return {kFigureTooLong, std::nullopt};
    }
    return Figure::Of(word.text, percent);
}

}  // namespace

void FormatRow(const QuoteText& quoteText, const RowContext& context, QuoteTable& table,
               std::FILE* captureFile, DelayedQuoteView& view) {
    if (captureFile != nullptr) {
        std::fwrite(quoteText.Text, 1, static_cast<std::size_t>(quoteText.Length), captureFile);
        std::fputc('\n', captureFile);
    }

    QuoteRow& row = table.NewRow;
    std::memset(row.Text, ' ', kQuoteRowLastColumn + 1);
    row.Text[kQuoteRowSize - 1] = '\0';

    LaidWord words[std::size(delayed_row::kPageOrder)] = {};
    int readPos = 1;  // after the leading blank
    int laid = 0;
    for (const RowField& columns : delayed_row::kPageOrder) {
        if (readPos >= quoteText.Length) {
            break;
        }
        words[laid] = CopyRowField(quoteText, readPos, row, columns.first, columns.last(),
                                   delayed_row::kFigureRoom[laid]);
        if (!words[laid++].whole) {
            break;
        }
    }
    const LaidWord& percentWord = words[delayed_row::kPercentInPageOrder];
    const LaidWord& changeWord = words[delayed_row::kChangeInPageOrder];
    const bool hasPercentWord = laid > delayed_row::kPercentInPageOrder;

    Quote& quote = table.NewQuote;
    quote = Quote{};
    quote.symbol = std::string(words[0].text);
    quote.state = context.state;
    quote.source = context.source;
    quote.currency = context.currency;
    if (quote.state == Quote::State::NotFound || quote.state == Quote::State::Unavailable) {
        quote.figuresShown = false;
    } else {
        quote.time = std::string(words[1].text);
        quote.zone = std::string(words[2].text);
        quote.price = FigureOf(words[delayed_row::kPriceInPageOrder]);
        quote.percentChange = FigureOf(percentWord, true);
        quote.volume = FigureOf(words[delayed_row::kVolumeInPageOrder]);
        quote.stale = IsStaleTime(quote.time);
    }

    // The sign column shows the sign of the percent change (a row without a percent word reads
    // as no change); a percent change that is no number, and a change too long to show, stand
    // without one.
    char sign = ' ';
    if (row.Text[0] != ' ' && !changeWord.tooLong) {
        if (!hasPercentWord) {
            sign = '+';
        } else if (const std::optional<Decimal>& percent = FigureOf(percentWord, true).value) {
            sign = percent->Sign() < 0 ? '-' : '+';
        }
    }
    row.Text[delayed_row::kSignColumn] = sign;
    if (quote.figuresShown) {
        // The change as the row shows it, after the sign column; its value carries the sign of
        // the percent change when its word has none of its own.
        Figure change = FigureOf(changeWord);
        if (!changeWord.tooLong && !change.text.empty() && sign != ' ') {
            change.text.insert(change.text.begin(), sign);
        }
        const bool ownSign = !changeWord.text.empty() &&
                             (changeWord.text.front() == '+' || changeWord.text.front() == '-');
        if (change.value && !ownSign && sign == '-') {
            change.value = change.value->Negated();
        }
        quote.change = std::move(change);
    }

    view.AddRowToViews(row, DelayedRowColour(quote));
}

}  // namespace quote
