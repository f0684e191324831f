#include "quote/GridColumns.h"

#include <algorithm>

namespace quote {

CellTexts CellsOfRow(std::string_view text, const GridColumns& columns) {
    CellTexts cells;
    const int length = static_cast<int>(text.size());
    int grownFrom = 0;  // the row columns the cell on the left shows only because it grew
    int grownTo = -1;
    for (size_t i = 0; i < columns.size(); ++i) {
        const RowSlice* slice = columns[i].slice;
        if (slice == nullptr) {
            continue;  // a column of no slice neither grows nor is grown over
        }
        const int first = std::min(slice->first, length);
        const int sliceEnd = std::min(slice->first + slice->length, length);
        int end = sliceEnd;
        for (int column = sliceEnd; column <= slice->growsTo && column < length; ++column) {
            if (text[static_cast<size_t>(column)] != ' ') {
                end = column + 1;
            }
        }
        std::string& cell = cells[i];
        cell.assign(text.substr(static_cast<size_t>(first), static_cast<size_t>(end - first)));
        const int blankFrom = std::max(first, grownFrom);
        const int blankTo = std::min(grownTo, end - 1);
        if (blankFrom <= blankTo) {
            std::fill_n(cell.begin() + (blankFrom - first), blankTo - blankFrom + 1, ' ');
        }
        grownFrom = sliceEnd;
        grownTo = end - 1;
    }
    return cells;
}

CellTexts Rt1CellsOfRow(std::string_view text, const Quote& quote) {
    CellTexts cells = CellsOfRow(text, kRt1Columns);
    if (RtFiguresNotAvailable(quote)) {
        // Only the symbol is worth showing when the page gave no figures.
        cells[1] = kNotAvailableCell;
        for (size_t column = 2; column < cells.size(); ++column) {
            cells[column].clear();
        }
    }
    return cells;
}

namespace {

Move MoveOfDirection(Quote::Direction direction) {
    switch (direction) {
        case Quote::Direction::Rise:
            return Move::Rise;
        case Quote::Direction::Fall:
            return Move::Fall;
        case Quote::Direction::NotGiven:
        case Quote::Direction::NoChange:
            break;
    }
    return Move::Plain;
}

}  // namespace

Move CellMove(const Quote& quote, CellColour colour) {
    switch (colour) {
        case CellColour::Plain:
            break;
        case CellColour::RowMove:
            return DelayedMove(quote);
        case CellColour::Change:
            return MoveOfDirection(quote.changeDirection);
        case CellColour::AfterHours:
            return MoveOfDirection(quote.afterHoursDirection);
    }
    return Move::Plain;
}

std::optional<Decimal> SortFigure(const Quote& quote, CellSort sort) {
    if (!quote.HasFigures()) {
        return std::nullopt;
    }
    switch (sort) {
        case CellSort::None:
        case CellSort::Symbol:
            break;
        case CellSort::Price:
            return quote.price.value;
        case CellSort::Change:
            return quote.change.value;
        case CellSort::Percent:
            return quote.percentChange.value;
        case CellSort::Volume:
            return quote.volume.value;
        case CellSort::AfterHours:
            return quote.afterHours.value;
        case CellSort::Bid:
            return quote.bid.value;
        case CellSort::Ask:
            return quote.ask.value;
    }
    return std::nullopt;
}

}  // namespace quote
