#include "ui/QuoteGridRows.h"

#include <cstring>
#include <string_view>

#include "quote/GridColumns.h"

namespace ui {

namespace {

template <size_t N>
std::string_view RowText(const char (&text)[N]) {
    return std::string_view(text, strnlen(text, N));
}

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsStale(const quote::Quote& quote) {
    return quote.HasFigures() && quote.stale;
}

// A sort figure as a number, the symbol as its text; none as nothing.
QVariant SortKeyOf(const quote::Quote& quote, const quote::GridColumn& column) {
    if (column.sort == quote::CellSort::Symbol) {
        return QString::fromStdString(quote.symbol);
    }
    const std::optional<quote::Decimal> figure = quote::SortFigure(quote, column.sort);
    return figure ? QVariant(figure->ToDouble()) : QVariant();
}

const quote::GridColumn& ColumnOf(const quote::GridColumns& columns, int column) {
    return columns[static_cast<size_t>(column)];
}

}  // namespace

// ---- QT1 ----

QString Qt1Rows::Text(int column, int row) const {
    if (row < 0 || row >= quote::kTableCapacity) {
        return QString();
    }
    return Latin1(quote::CellsOfRow(RowText(table_.Rows[row].Text),
                                    quote::kQt1Columns)[static_cast<size_t>(column)]);
}

quote::Move Qt1Rows::MoveOf(int column, int row) const {
    return quote::CellMove(table_.Quotes[row], ColumnOf(Columns(), column).colour);
}

bool Qt1Rows::Stale(int row) const {
    return IsStale(table_.Quotes[row]);
}

QVariant Qt1Rows::SortKey(int column, int row) const {
    return SortKeyOf(table_.Quotes[row], ColumnOf(Columns(), column));
}

// ---- RT1 ----

QString Rt1Rows::Text(int column, int row) const {
    if (row < 0 || row >= quote::kRtRowCapacity) {
        return QString();
    }
    return Latin1(quote::Rt1CellsOfRow(RowText(table_.Rows[row].Text),
                                       table_.Quotes[row])[static_cast<size_t>(column)]);
}

quote::Move Rt1Rows::MoveOf(int column, int row) const {
    return quote::CellMove(table_.Quotes[row], ColumnOf(Columns(), column).colour);
}

bool Rt1Rows::Stale(int row) const {
    return IsStale(table_.Quotes[row]);
}

QVariant Rt1Rows::SortKey(int column, int row) const {
    return SortKeyOf(table_.Quotes[row], ColumnOf(Columns(), column));
}

}  // namespace ui
