#include "quote/QuoteView.h"

#include "quote/GridColumns.h"

namespace quote {

void DelayedQuoteView::ShowRows(const QuoteTable& table, int first, int count) {
    for (int row = first; row < first + count && row < kTableCapacity; ++row) {
        AddRowToViews(table.Rows[row], DelayedRowColour(table.Quotes[row]));
    }
}

void RtQuoteView::ShowRows(const RtQuoteTable& table, int first, int count) {
    for (int row = first; row < first + count && row < kRtRowCapacity; ++row) {
        const Quote& quote = table.Quotes[row];
        AddRtRowToViews(table.Rows[row], RtRowColour(quote), RtFiguresNotAvailable(quote));
    }
}

}  // namespace quote
