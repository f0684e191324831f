#pragma once

#include <string>

#include "quote/QuoteServer.h"

// The address of a symbol's one-year chart page on the quote site, opened in the browser.
namespace quote {

inline constexpr const char* kChartScheme = "http://";
inline constexpr const char* kChartPath = "/q/bc?s=";
inline constexpr const char* kChartPeriod = "&t=1y";

// "http://" host[:port] "/q/bc?s=" symbol "&t=1y": the symbol box's text less surrounding
// blanks, percent-encoded as in a request path, so the box can never add a path, a query part
// or a header. Empty when the box holds no symbol.
std::string ChartPageAddress(const QuoteServer& server, const std::string& symbolBox);

}  // namespace quote
