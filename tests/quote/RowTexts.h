#pragma once

#include <cstring>
#include <string>
#include <utility>

#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"

// Row texts laid out as the parsers lay them, for tests that read rows back.
namespace testsupport {

// A text of `width` blanks with the given texts at their columns.
inline std::string Columns(int width, std::initializer_list<std::pair<int, std::string>> items) {
    std::string text(static_cast<size_t>(width), ' ');
    for (const auto& [column, item] : items) {
        text.replace(static_cast<size_t>(column), item.size(), item);
    }
    return text.substr(0, static_cast<size_t>(width));
}

// A delayed row: sign is "+" or "-" (it goes to column 35 and is the sign of change and percent).
inline quote::QuoteRow DelayedRow(const std::string& symbol, const std::string& time,
                                  const std::string& price, const std::string& sign,
                                  const std::string& change, const std::string& percent,
                                  const std::string& volume, const std::string& zone = "ET") {
    const std::string text = Columns(quote::kQuoteRowLastColumn + 1, {{0, symbol},
                                                                      {8, time},
                                                                      {15, zone},
                                                                      {21, price},
                                                                      {35, sign},
                                                                      {36, change},
                                                                      {45, sign + percent + "%"},
                                                                      {55, volume}});
    quote::QuoteRow row{};
    std::memcpy(row.Text, text.c_str(), text.size() + 1);
    return row;
}

// The row the parser builds for a symbol the page does not show.
inline quote::QuoteRow NotFoundDelayedRow(const std::string& symbol) {
    const std::string text = Columns(quote::kQuoteRowLastColumn + 1, {{0, symbol},
                                                                      {8, "symbol"},
                                                                      {15, "not"},
                                                                      {21, "found"},
                                                                      {35, "+0.00"},
                                                                      {45, "+0.00%"},
                                                                      {55, "0"}});
    quote::QuoteRow row{};
    std::memcpy(row.Text, text.c_str(), text.size() + 1);
    return row;
}

// A real-time row: the signs go to columns 35 and 53.
inline std::string RtRow(const std::string& symbol, const std::string& time,
                         const std::string& trade, const std::string& changeSign,
                         const std::string& change, const std::string& afterSign,
                         const std::string& after, const std::string& bid, const std::string& ask) {
    return Columns(quote::kRtRowLength, {{0, symbol},
                                         {10, time},
                                         {22, trade},
                                         {35, changeSign},
                                         {36, change},
                                         {53, afterSign},
                                         {54, after},
                                         {70, bid},
                                         {81, ask}});
}

}  // namespace testsupport
