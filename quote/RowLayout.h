#pragma once

// The fixed columns of each tab's rows, written once: the row writers lay a quote's words into
// these fields (making the typed quote from the same words), and the grids cut their cells out
// of the same rows.
namespace quote {

// A field of a row: its first column and the first column past it.
struct RowField {
    int first;
    int end;

    constexpr int last() const { return end - 1; }
    constexpr int length() const { return end - first; }
};

// A grid cell of a row: the grid column, the slice of the row it shows, and the last row column
// it may grow to when a figure runs on past the slice (kNeverGrows: it is always the slice).
struct RowSlice {
    int gridColumn;
    int first;
    int length;
    int growsTo;
};
inline constexpr int kNeverGrows = -1;

// ---- Delayed rows: the "Quotes" tab, QT1, the sorts ----

inline constexpr int kQuoteRowSize = 80;  // columns 0-78 and the terminator at 79
inline constexpr int kQuoteRowLastColumn = 78;

namespace delayed_row {

inline constexpr RowField kSymbol{0, 8};
inline constexpr RowField kTime{8, 15};
inline constexpr RowField kZone{15, 21};
inline constexpr RowField kPrice{21, 35};
inline constexpr int kSignColumn = 35;  // the sign of the change
inline constexpr RowField kChange{36, 44};
inline constexpr RowField kPercent{45, 55};
inline constexpr RowField kVolume{55, 68};

// The fields in the order the page gives their words.
inline constexpr RowField kPageOrder[] = {kSymbol, kTime,    kZone,  kPrice,
                                          kChange, kPercent, kVolume};
inline constexpr int kPriceInPageOrder = 3;
inline constexpr int kChangeInPageOrder = 4;
inline constexpr int kPercentInPageOrder = 5;
inline constexpr int kVolumeInPageOrder = 6;

// Room a figure has in its row, in page order (kNotAFigure for the words that are no figures):
// its field, and for the volume the blank columns after it up to the row's end, which its grid
// cell grows over. A longer figure would be cut or written over, so it shows as kFigureTooLong.
inline constexpr int kNotAFigure = -1;
inline constexpr int kFigureRoom[] = {kNotAFigure,
                                      kNotAFigure,
                                      kNotAFigure,
                                      kPrice.length(),
                                      kChange.length(),
                                      kPercent.length(),
                                      kQuoteRowLastColumn + 1 - kVolume.first};

}  // namespace delayed_row

// QT1 column -> its slice (grid column 3 is never written). The slices begin a column or more
// before the field they show; price, change and percent change may grow to their field's end,
// the volume to the end of the row.
inline constexpr RowSlice kQt1Slices[] = {
    {0, 0, 7, kNeverGrows},
    {1, 7, 10, kNeverGrows},  // keeps "symbol no" of a not-found row
    {2, 20, 12, delayed_row::kPrice.last()},
    {4, 32, 10, delayed_row::kChange.last()},
    {5, 43, 10, delayed_row::kPercent.last()},
    {6, 54, 14, kQuoteRowLastColumn},
};

// ---- Real-time rows: the "RealTime" tab, RT1 ----

inline constexpr int kRtRowLength = 92;  // columns 0-91, then the terminator

namespace rt_row {

inline constexpr RowField kSymbol{0, 10};
inline constexpr RowField kTime{10, 21};
inline constexpr RowField kTrade{22, 34};
inline constexpr int kChangeSignColumn = 35;
inline constexpr RowField kChange{36, 52};
inline constexpr int kAfterHoursSignColumn = 53;
inline constexpr RowField kAfterHours{54, 70};
inline constexpr RowField kBid{70, 81};
inline constexpr RowField kAsk{81, 92};

// The fields in the order the page gives their items.
inline constexpr RowField kPageOrder[] = {kSymbol, kTime, kTrade, kChange, kAfterHours, kBid, kAsk};
// Which of them hold figures: an item longer than such a field shows as kFigureTooLong.
inline constexpr bool kIsFigure[] = {false, false, true, true, true, true, true};

}  // namespace rt_row

// What a row shows for a figure too long for its field, instead of a cut, valid-looking number.
inline constexpr char kFigureTooLong[] = "N/A";

// RT1 column -> its slice; the trade and both changes may grow to their field's end. The two
// change columns take the colours of their indicators.
inline constexpr int kRt1ChangeColumn = 3;
inline constexpr int kRt1AfterHoursColumn = 4;
inline constexpr RowSlice kRt1Slices[] = {
    {0, 0, 9, kNeverGrows},
    {1, 9, 12, kNeverGrows},
    {2, 20, 10, rt_row::kTrade.last()},
    {kRt1ChangeColumn, 34, 14, rt_row::kChange.last()},
    {kRt1AfterHoursColumn, 52, 14, rt_row::kAfterHours.last()},
    {5, 69, 12, kNeverGrows},
    {6, 80, 12, kNeverGrows},
};
// What RT1 shows in column 1 of a row whose page gave no figures; the other figure cells stay
// empty.
inline constexpr const char* kNotAvailableCell = "     N/A";

}  // namespace quote
