#include "quote/QuoteTable.h"

#include <algorithm>

#include "quote/RtQuoteTable.h"

namespace quote {
namespace {

template <typename Table>
std::vector<Quote> QuotesOfTable(const Table& table) {
    const int count = std::clamp(table.RowsStored, 0, kTableCapacity);
    return table.Quotes.First(count);
}

template <typename Table>
std::vector<Quote> TakeQuotesOfTable(Table& table) {
    return table.Quotes.TakeFirst(std::clamp(table.RowsStored, 0, kTableCapacity));
}

}  // namespace

std::vector<Quote> TakeQuotes(QuoteTable& table) {
    return TakeQuotesOfTable(table);
}

std::vector<Quote> TakeQuotes(RtQuoteTable& table) {
    return TakeQuotesOfTable(table);
}

std::vector<Quote> QuotesOf(const QuoteTable& table) {
    return QuotesOfTable(table);
}

std::vector<Quote> QuotesOf(const RtQuoteTable& table) {
    return QuotesOfTable(table);
}

}  // namespace quote
