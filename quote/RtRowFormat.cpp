#include "quote/RtRowFormat.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "quote/TextSearch.h"

namespace quote {

namespace {

constexpr char kNbsp[] = "&nbsp;";
constexpr char kRiseCode[] = "008800";
constexpr char kFallCode[] = "cc0000";
constexpr char kNoChangeCode[] = "#00000";
constexpr char kNoLongerQuoted[] = "no long";

// First characters of "&nbsp;", the colour codes and "no long": where the scan must look.
constexpr char kMayStartCode[] = {kNbsp[0],         kRiseCode[0],       kFallCode[0],
                                  kNoChangeCode[0], kNoLongerQuoted[0], '\0'};

// The after-hours figure gets no sign where the quote text (not the row) shows "N/A" or an
// escaped value at these positions.
constexpr int kNotAvailableMarkPosition = 54;
constexpr int kEscapeMarkPosition = 55;

template <std::size_t N>
bool At(const char* text, int textLength, int position, const char (&pattern)[N]) {
    constexpr int length = static_cast<int>(N) - 1;
    return position + length <= textLength &&
           std::memcmp(text + position, pattern, static_cast<std::size_t>(length)) == 0;
}

void ReplaceNbspAt(char* text, int textLength, int position) {
    if (At(text, textLength, position, kNbsp)) {
        std::memset(text + position, ' ', sizeof(kNbsp) - 1);
    }
}

bool ThreeBlanksAt(const char* text, int length, int position) {
    return position + 3 <= length && text[position] == ' ' && text[position + 1] == ' ' &&
           text[position + 2] == ' ';
}

// How much of the text is this symbol's own line in the capture file. A symbol that is no longer
// quoted has fewer items than the text keeps, so the rest would be the next symbol's quote: its
// line ends after the item that says so, with the blank after it.
int CaptureLength(const RtQuoteText& quoteText, double changeIndicator) {
    const std::string_view text(quoteText.Proper(), static_cast<size_t>(quoteText.Length));
    if (changeIndicator > kIndicatorThreshold) {
        return quoteText.Length;
    }
    const size_t mark = text.find(kNoLongerQuoted);
    if (mark == std::string_view::npos) {
        return quoteText.Length;
    }
    const size_t itemEnd = text.find("   ", mark);
    return itemEnd == std::string_view::npos ? quoteText.Length : static_cast<int>(itemEnd) + 1;
}

std::uint32_t RowColour(double changeIndicator) {
    if (changeIndicator >= 0.0) {
        return kColourGreen;
    }
    return changeIndicator > kIndicatorThreshold ? kColourRed : kColourBlack;
}

}  // namespace

int ReadIndicators(Snippet& snippet, RtQuoteTable& table) {
    table.NewChangeIndicator = kIndicatorNotAvailable;
    table.NewAfterHoursIndicator = kIndicatorNotAvailable;
    table.NewNoLongerQuoted = false;
    int stage = 0;  // 0: no code yet, 1: change read, 2: both read or not quoted any longer
    int settledAt = -1;
    char* text = snippet.Text;
    const int length = snippet.Length;
    int q = 0;
    for (; stage < 2; ++q) {
        q = FindAnyChar(text, q, length, kMayStartCode);
        if (q < 0) {
            q = length;
            break;
        }
        if (text[q] == kNbsp[0]) {
            ReplaceNbspAt(text, length, q);
            continue;
        }
        double code = 0.0;
        if (At(text, length, q, kRiseCode)) {
            code = kIndicatorRise;
        } else if (At(text, length, q, kFallCode)) {
            code = kIndicatorFall;
        } else if (At(text, length, q, kNoChangeCode)) {
            code = kIndicatorNoChange;
        } else {
            if (stage == 0 && At(text, length, q, kNoLongerQuoted)) {
                stage = 2;  // both stay not available
                settledAt = q;
                table.NewNoLongerQuoted = true;
            }
            continue;
        }
        if (stage == 0) {
            table.NewChangeIndicator = code;
        } else {
            table.NewAfterHoursIndicator = code;
            settledAt = q;
        }
        ++stage;
    }
    // Later codes change nothing; only the blanks of "&nbsp;" still count.
    for (q = FindChar(text, q, length, '&'); q >= 0; q = FindChar(text, q + 1, length, '&')) {
        ReplaceNbspAt(text, length, q);
    }
    return settledAt;
}

int SqueezeToRtQuoteText(const Snippet& snippet, RtQuoteText& quoteText) {
    const char* in = snippet.Text;
    const int inLength = snippet.Length;
    char* out = quoteText.Text;
    int length = 0;
    int firstWord = -1;  // where the first non-blank character went
    int blanksInRun = 0;
    int runs = 0;  // runs of three blanks after the first word
    int cutLength = -1;
    int decidedAt = -1;
    for (int i = 0; i < inLength && cutLength < 0;) {
        const char c = in[i];
        if (c != ' ') {
            out[length++] = c;
            blanksInRun = 0;
            if (firstWord < 0) {
                firstWord = length - 1;
            }
            ++i;
            continue;
        }
        // Every blank followed by three more goes: a run keeps its last three blanks at most.
        const int runEnd = SkipChar(in, i, inLength, ' ');
        for (int kept = std::min(runEnd - i, 3); kept > 0; --kept) {
            out[length++] = ' ';
            if (++blanksInRun == 3 && firstWord >= 0 && ++runs == kRtItemsKept) {
                cutLength = length - 2;  // keeps the first blank of the seventh run
                decidedAt = runEnd + 2;  // the last position the kept blanks looked at
                break;
            }
        }
        i = runEnd;
    }
    if (cutLength >= 0) {
        length = cutLength;
    }
    out[length] = '\0';
    // The text proper starts at the blank just before the first word.
    quoteText.Start = firstWord > 0 ? firstWord - 1 : 0;
    quoteText.Length = length - quoteText.Start;
    return decidedAt;
}

RtItem CopyRtRowField(const RtQuoteText& quoteText, int& itemPos, RtQuoteTable& table, int first,
                      int end, bool figure) {
    const char* text = quoteText.Proper();
    const int length = quoteText.Length;

    // Where the item starts: the next non-blank within reach; the end of the text means no item.
    int start = itemPos >= length ? length : -1;
    for (int p = itemPos; start < 0 && p <= kRtItemReadLimit; ++p) {
        if (p >= length || text[p] != ' ') {
            start = p;
            break;
        }
    }
    if (start < 0) {
        start = 0;
    }

    // Where the item ends: after the character that three blanks follow, at the end of the text
    // or at the read limit.
    int last = start;
    while (last < length && last <= kRtItemReadLimit && !ThreeBlanksAt(text, length, last + 1)) {
        ++last;
    }
    const bool endedByBlanks = last < length && last <= kRtItemReadLimit;
    const int itemEnd = endedByBlanks ? last + 1 : std::min(length, kRtItemReadLimit + 1);
    RtItem item;
    item.text = std::string_view(text + start, static_cast<size_t>(std::max(itemEnd - start, 0)));
    while (!item.text.empty() && item.text.back() == ' ') {
        item.text.remove_suffix(1);
    }
    char* row = table.NewRow.Text;
    if (figure && itemEnd - start > end - first) {
        std::memcpy(row + first, kFigureTooLong, sizeof(kFigureTooLong) - 1);
        item.tooLong = true;
        if (endedByBlanks) {
            itemPos = last + 1;
        }
        return item;
    }

    const bool afterHoursSigned =
        !(length > kNotAvailableMarkPosition && text[kNotAvailableMarkPosition] == 'N') &&
        !(length > kEscapeMarkPosition && text[kEscapeMarkPosition] == '\\');
    int column = first;
    for (int p = start; p < length && p <= kRtItemReadLimit; ++p, ++column) {
        if (column < end) {
            if (column == rt_row::kChange.first) {
                if (table.NewChangeIndicator > 0.0) {
                    item.sign = '+';
                } else if (table.NewChangeIndicator < 0.0) {
                    item.sign = '-';
                }
                row[rt_row::kChangeSignColumn] = item.sign;
            }
            if (column == rt_row::kAfterHours.first && afterHoursSigned) {
                if (table.NewAfterHoursIndicator > 0.0) {
                    item.sign = '+';
                } else if (table.NewAfterHoursIndicator < 0.0 &&
                           table.NewAfterHoursIndicator > kIndicatorThreshold) {
                    item.sign = '-';
                }
                row[rt_row::kAfterHoursSignColumn] = item.sign;
            }
            row[column] = text[p];
        }
        if (ThreeBlanksAt(text, length, p + 1)) {
            itemPos = p + 1;
            return item;
        }
    }
    return item;
}

namespace {

// A figure item as the row shows it: "N/A" for one too long for its field, the sign the row
// puts before it.
std::string ShownText(const RtItem& item) {
    if (item.tooLong) {
        return kFigureTooLong;
    }
    std::string text(item.text);
    if (item.sign != ' ' && !text.empty()) {
        text.insert(text.begin(), item.sign);
    }
    return text;
}

Figure FigureOf(const RtItem& item) {
    return item.tooLong ? Figure{kFigureTooLong, std::nullopt} : Figure::Of(ShownText(item));
}

// The quote of a row from the items it was laid from.
void MakeRtQuote(const RtItem (&items)[std::size(rt_row::kPageOrder)], const RowContext& context,
                 RtQuoteTable& table) {
    Quote& quote = table.NewQuote;
    quote = Quote{};
    quote.symbol = std::string(items[0].text);
    quote.source = context.source;
    quote.currency = context.currency;
    quote.state = context.state;
    const bool figures = table.NewChangeIndicator > kIndicatorThreshold;
    if (quote.state == Quote::State::Found && !figures) {
        // Found, but without the colour codes of its figures: no longer quoted when the page
        // says so, otherwise a quote the source could not give.
        quote.state =
            table.NewNoLongerQuoted ? Quote::State::NoLongerQuoted : Quote::State::Unavailable;
    }
    quote.figuresShown = quote.state != Quote::State::NotFound &&
                         quote.state != Quote::State::Unavailable && figures;
    quote.changeDirection = DirectionOf(table.NewChangeIndicator);
    quote.afterHoursDirection = DirectionOf(table.NewAfterHoursIndicator);
    if (!quote.figuresShown) {
        return;
    }
    quote.time = std::string(items[1].text);
    quote.price = FigureOf(items[2]);
    if (items[3].tooLong) {
        quote.change = {kFigureTooLong, std::nullopt};
    } else {
        SplitChangeItem(ShownText(items[3]), quote.change, quote.percentChange);
    }
    if (items[4].tooLong) {
        quote.afterHours = {kFigureTooLong, std::nullopt};
    } else {
        SplitChangeItem(ShownText(items[4]), quote.afterHours, quote.afterHoursPercent);
    }
    quote.bid = FigureOf(items[5]);
    quote.ask = FigureOf(items[6]);
    quote.stale = IsStaleTime(quote.time);
}

}  // namespace

void FormatRtRow(const RtQuoteText& quoteText, const RowContext& context, RtQuoteTable& table,
                 std::FILE* captureFile, RtQuoteView& view) {
    std::memset(table.NewRow.Text, ' ', kRtRowLength);
    table.NewRow.Text[kRtRowLength] = '\0';
    int itemPos = 0;
    RtItem items[std::size(rt_row::kPageOrder)];
    for (size_t field = 0; field < std::size(rt_row::kPageOrder); ++field) {
        const RowField& columns = rt_row::kPageOrder[field];
        items[field] = CopyRtRowField(quoteText, itemPos, table, columns.first, columns.end,
                                      rt_row::kIsFigure[field]);
    }
    MakeRtQuote(items, context, table);

    view.AddRtRowToViews(table.NewRow, RowColour(table.NewChangeIndicator),
                         table.NewChangeIndicator <= kIndicatorThreshold);

    if (captureFile != nullptr) {
        std::fwrite(quoteText.Proper(), 1,
                    static_cast<std::size_t>(CaptureLength(quoteText, table.NewChangeIndicator)),
                    captureFile);
        std::fputc('\n', captureFile);
    }
}

}  // namespace quote
