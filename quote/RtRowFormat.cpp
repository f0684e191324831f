#include "quote/RtRowFormat.h"

#include <cstring>

namespace quote {

namespace {

constexpr char kNbsp[] = "&nbsp;";
constexpr char kRiseCode[] = "008800";
constexpr char kFallCode[] = "cc0000";
constexpr char kNoChangeCode[] = "#00000";
constexpr char kNoLongerQuoted[] = "no long";

struct FieldColumns {
    int first;
    int end;  // first column past the field
};
// Symbol, time, trade, change, after-hours change, bid, ask.
constexpr FieldColumns kRtRowFields[] = {{0, 10},  {10, 21}, {22, 34}, {36, 52},
                                         {54, 70}, {70, 81}, {81, 92}};
constexpr int kChangeSignColumn = 35;
constexpr int kChangeFirstColumn = 36;
constexpr int kAfterHoursSignColumn = 53;
constexpr int kAfterHoursFirstColumn = 54;
// The after-hours figure gets no sign where the text shows "N/A" or an escaped value there.
constexpr int kNotAvailableMarkPosition = 54;
constexpr int kEscapeMarkPosition = 55;

template <std::size_t N>
bool At(const char* text, int position, const char (&pattern)[N]) {
    constexpr int length = static_cast<int>(N) - 1;
    return position + length <= kSnippetLength &&
           std::memcmp(text + position, pattern, static_cast<std::size_t>(length)) == 0;
}

bool ThreeBlanksAt(const char* text, int length, int position) {
    return position + 3 <= length && text[position] == ' ' && text[position + 1] == ' ' &&
           text[position + 2] == ' ';
}

std::uint32_t RowColour(double changeIndicator) {
    if (changeIndicator >= 0.0) {
        return kColourGreen;
    }
    return changeIndicator > kIndicatorThreshold ? kColourRed : kColourBlack;
}

}  // namespace

void ReadIndicators(Snippet& snippet, RtQuoteTable& table) {
    table.NewChangeIndicator = kIndicatorNotAvailable;
    table.NewAfterHoursIndicator = kIndicatorNotAvailable;
    int stage = 0;  // 0: no code yet, 1: change read, 2: both read or not quoted any longer
    char* text = snippet.Text;
    for (int q = 0; q < kSnippetLength && text[q] != '\0'; ++q) {
        if (At(text, q, kNbsp)) {
            std::memset(text + q, ' ', sizeof(kNbsp) - 1);
        }
        if (stage == 2) {
            continue;
        }
        double code = 0.0;
        if (At(text, q, kRiseCode)) {
            code = kIndicatorRise;
        } else if (At(text, q, kFallCode)) {
            code = kIndicatorFall;
        } else if (At(text, q, kNoChangeCode)) {
            code = kIndicatorNoChange;
        } else {
            if (stage == 0 && At(text, q, kNoLongerQuoted)) {
                stage = 2;  // both stay not available
            }
            continue;
        }
        if (stage == 0) {
            table.NewChangeIndicator = code;
        } else {
            table.NewAfterHoursIndicator = code;
        }
        ++stage;
    }
}

void SqueezeToRtQuoteText(const Snippet& snippet, RtQuoteText& quoteText) {
    const char* in = snippet.Text;
    int length = 0;
    for (int i = 0; i < kSnippetLength && in[i] != '\0'; ++i) {
        // A blank followed by three more goes, so every run of blanks keeps at most three.
        if (in[i] == ' ' && i + 3 < kSnippetLength && in[i + 1] == ' ' && in[i + 2] == ' ' &&
            in[i + 3] == ' ') {
            continue;
        }
        quoteText.Text[length++] = in[i];
    }
    quoteText.Text[length] = '\0';

    int firstWord = 0;
    while (firstWord < length && quoteText.Text[firstWord] == ' ') {
        ++firstWord;
    }
    quoteText.Start = (firstWord > 0 && firstWord < length) ? firstWord - 1 : 0;
    quoteText.Length = length - quoteText.Start;

    char* proper = quoteText.Text + quoteText.Start;
    int runs = 0;
    for (int p = 0; p < quoteText.Length; ++p) {
        if (ThreeBlanksAt(proper, quoteText.Length, p) && ++runs == kRtItemsKept) {
            proper[p + 1] = '\0';
            quoteText.Length = p + 1;
            break;
        }
    }
}

void CopyRtRowField(const RtQuoteText& quoteText, int& itemPos, RtQuoteTable& table, int first,
                    int end) {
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

    const bool afterHoursSigned =
        !(length > kNotAvailableMarkPosition && text[kNotAvailableMarkPosition] == 'N') &&
        !(length > kEscapeMarkPosition && text[kEscapeMarkPosition] == '\\');
    char* row = table.NewRow.Text;
    int column = first;
    for (int p = start; p < length && p <= kRtItemReadLimit; ++p, ++column) {
        if (column < end) {
            if (column == kChangeFirstColumn) {
                if (table.NewChangeIndicator > 0.0) {
                    row[kChangeSignColumn] = '+';
                } else if (table.NewChangeIndicator < 0.0) {
                    row[kChangeSignColumn] = '-';
                }
            }
            if (column == kAfterHoursFirstColumn && afterHoursSigned) {
                if (table.NewAfterHoursIndicator > 0.0) {
                    row[kAfterHoursSignColumn] = '+';
                } else if (table.NewAfterHoursIndicator < 0.0 &&
                           table.NewAfterHoursIndicator > kIndicatorThreshold) {
                    row[kAfterHoursSignColumn] = '-';
                }
            }
            row[column] = text[p];
        }
        if (ThreeBlanksAt(text, length, p + 1)) {
            itemPos = p + 1;
            return;
        }
    }
}

void FormatRtRow(const RtQuoteText& quoteText, RtQuoteTable& table, std::FILE* captureFile,
                 RtQuoteView& view) {
    std::memset(table.NewRow.Text, ' ', kRtRowLength);
    table.NewRow.Text[kRtRowLength] = '\0';
    int itemPos = 0;
    for (const auto& columns : kRtRowFields) {
        CopyRtRowField(quoteText, itemPos, table, columns.first, columns.end);
    }

    view.AddRtRowToViews(table.NewRow, RowColour(table.NewChangeIndicator),
                         table.NewChangeIndicator <= kIndicatorThreshold);

    if (captureFile != nullptr) {
        std::fwrite(quoteText.Proper(), 1, static_cast<std::size_t>(quoteText.Length), captureFile);
        std::fputc('\n', captureFile);
    }
}

}  // namespace quote
