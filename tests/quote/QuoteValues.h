#pragma once

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quote/DelayedRowFormat.h"
#include "quote/RecordingViews.h"
#include "quote/RtRowFormat.h"

// Quotes as the row writers make them from a page's words, for tests of what reads quotes
// (export, alerts, holdings, the listing): each is built by the real FormatRow / FormatRtRow.
namespace testsupport {

// The quote of a delayed row from its words: " SYMBOL TIME ZONE PRICE CHANGE PERCENT VOLUME ".
inline quote::Quote DelayedQuoteOfWords(const std::string& words,
                                        quote::Quote::State state = quote::Quote::State::Found,
                                        const std::string& source = {}) {
    auto table = std::make_unique<quote::QuoteTable>();
    quote::QuoteText text{};
    const size_t length = std::min(words.size(), sizeof(text.Text) - 1);
    std::memcpy(text.Text, words.data(), length);
    text.Length = static_cast<int>(length);
    RecordingDelayedView view;
    quote::FormatRow(text, {state, source}, *table, nullptr, view);
    return table->NewQuote;
}

// The same words as testsupport::DelayedRow takes them: the sign is the sign of the percent.
inline quote::Quote DelayedQuote(const std::string& symbol, const std::string& time,
                                 const std::string& price, const std::string& sign,
                                 const std::string& change, const std::string& percent,
                                 const std::string& volume, const std::string& zone = "ET") {
    return DelayedQuoteOfWords(" " + symbol + " " + time + " " + zone + " " + price + " " + change +
                               " " + sign + percent + "% " + volume + " ");
}

// The quote the parser makes for a symbol the page does not show.
inline quote::Quote NotFoundDelayedQuote(const std::string& symbol) {
    return DelayedQuoteOfWords(" " + symbol + " symbol not found 0.00 +0.00% 0 ",
                               quote::Quote::State::NotFound);
}

// The quote of a real-time row from its items (separated by three blanks) and its two
// indicators (quote/RtQuoteTable.h).
inline quote::Quote RtQuoteOfItems(const std::vector<std::string>& items, double changeIndicator,
                                   double afterHoursIndicator,
                                   quote::Quote::State state = quote::Quote::State::Found) {
    std::string proper = " ";
    for (const std::string& item : items) {
        proper += item + "   ";
    }
    proper.resize(proper.size() - 2);  // the text keeps the first blank of its last run
    auto table = std::make_unique<quote::RtQuoteTable>();
    table->NewChangeIndicator = changeIndicator;
    table->NewAfterHoursIndicator = afterHoursIndicator;
    quote::RtQuoteText text{};
    const size_t length = std::min(proper.size(), sizeof(text.Text) - 1);
    std::memcpy(text.Text, proper.data(), length);
    text.Start = 0;
    text.Length = static_cast<int>(length);
    RecordingRtView view;
    quote::FormatRtRow(text, {state, {}}, *table, nullptr, view);
    return table->NewQuote;
}

// A found quote with only a percent change (none for NaN), for tests of colours and sorts.
inline quote::Quote QuoteWithPercent(float percent) {
    quote::Quote quote;
    if (!std::isnan(percent)) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, percent).ptr;
        quote.percentChange = quote::Figure::Of(std::string(text, end), true);
    }
    return quote;
}

// A found real-time quote with only the directions of its two changes, as indicator values.
inline quote::Quote QuoteWithDirections(double changeIndicator, double afterHoursIndicator) {
    quote::Quote quote;
    quote.changeDirection = quote::DirectionOf(changeIndicator);
    quote.afterHoursDirection = quote::DirectionOf(afterHoursIndicator);
    return quote;
}

}  // namespace testsupport
