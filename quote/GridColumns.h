#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quote/Quote.h"
#include "quote/RowLayout.h"

// What the two quote grids show of a load's values, one column table per grid: each column's
// header, its text (a slice of the row the row writer laid out), its alignment, the colour it
// takes from the row's quote and the figure it sorts by. The grids' models read rows through
// these tables and nothing else.
namespace quote {

inline constexpr int kGridColumnCount = 7;

enum class CellAlign { Left, Right };

// Which colour a cell takes from its row's quote.
enum class CellColour {
    Plain,       // never a rise or a fall
    RowMove,     // the row's move: QT1 colours every cell of a row alike
    Change,      // the real-time change's direction
    AfterHours,  // the real-time after-hours change's direction
};

// The figure or text a column sorts by.
enum class CellSort { None, Symbol, Price, Change, Percent, Volume, AfterHours, Bid, Ask };

struct GridColumn {
    const char* header;
    const RowSlice* slice;  // nullptr: the column shows nothing of the row (QT1's gap)
    CellAlign align;
    CellColour colour;
    CellSort sort;
};

using GridColumns = std::array<GridColumn, kGridColumnCount>;

inline constexpr GridColumns kQt1Columns = {{
    {"Symbol", &kQt1Slices[0], CellAlign::Left, CellColour::RowMove, CellSort::Symbol},
    {"Time", &kQt1Slices[1], CellAlign::Left, CellColour::RowMove, CellSort::None},
    {"Price", &kQt1Slices[2], CellAlign::Left, CellColour::RowMove, CellSort::Price},
    {"", nullptr, CellAlign::Left, CellColour::RowMove, CellSort::None},
    {"Change", &kQt1Slices[3], CellAlign::Left, CellColour::RowMove, CellSort::Change},
    {"%Change", &kQt1Slices[4], CellAlign::Left, CellColour::RowMove, CellSort::Percent},
    {"Volume", &kQt1Slices[5], CellAlign::Left, CellColour::RowMove, CellSort::Volume},
}};

inline constexpr GridColumns kRt1Columns = {{
    {"Symbol", &kRt1Slices[0], CellAlign::Left, CellColour::Plain, CellSort::Symbol},
    {"Time", &kRt1Slices[1], CellAlign::Left, CellColour::Plain, CellSort::None},
    {"Trade", &kRt1Slices[2], CellAlign::Left, CellColour::Plain, CellSort::Price},
    {"Change", &kRt1Slices[3], CellAlign::Left, CellColour::Change, CellSort::Change},
    {"After Hrs Chg", &kRt1Slices[4], CellAlign::Left, CellColour::AfterHours,
     CellSort::AfterHours},
    {"Bid", &kRt1Slices[5], CellAlign::Left, CellColour::Plain, CellSort::Bid},
    {"Ask", &kRt1Slices[6], CellAlign::Left, CellColour::Plain, CellSort::Ask},
}};

using CellTexts = std::array<std::string, kGridColumnCount>;

// The cells of one row text: each column's slice, grown to the last character of a figure that
// runs on past the slice (up to the slice's growsTo), and blank in the columns that the cell on
// its left shows only because it grew, so that no character shows twice. A slice that runs past
// the end of the text is cut short; one that starts past it is empty.
CellTexts CellsOfRow(std::string_view text, const GridColumns& columns);

// RT1's cells of a row: its slices, or only the symbol and kNotAvailableCell when the page gave
// no figures for it.
CellTexts Rt1CellsOfRow(std::string_view text, const Quote& quote);

// Whether a real-time row shows "N/A" for its figures: its page gave no colour code for them.
inline bool RtFiguresNotAvailable(const Quote& quote) {
    return quote.changeDirection == Quote::Direction::NotGiven;
}

// The colour a cell takes from its row's quote.
Move CellMove(const Quote& quote, CellColour colour);

// The figure a column sorts by; none for the text columns and for a figure the row did not give.
std::optional<Decimal> SortFigure(const Quote& quote, CellSort sort);

}  // namespace quote
