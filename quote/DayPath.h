#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// A symbol's day as the quote site keeps it: "/q/day?s=" SYMBOL answers CSV, a header
// "time,price,volume", then a line a minute, oldest first, New York time:
//   2026-12-15T09:30:00-05:00,222.61,11970
namespace quote {

inline constexpr const char* kDayPathPrefix = "/q/day?s=";
inline constexpr const char* kDayPathHeader = "time,price,volume";
// Points read at most: a minute each for a whole day, with room to spare.
inline constexpr int kMaxDayPoints = 24 * 60;

struct DayPoint {
    std::string date;                    // New York date, "2026-12-15"
    int minuteOfDay = 0;                 // New York minutes since midnight
    std::int64_t price = 0;              // hundredths of a cent, as quote/ExactMoney keeps money
    std::optional<std::int64_t> volume;  // the session's volume so far; empty when not given
};

struct DayPath {
    std::vector<DayPoint> points;  // oldest first, all of one date
};

// The request path of a symbol's day: its blanks dropped, percent-encoded as in a quote request.
// Empty when there is no symbol.
std::string DayPathRequest(const std::string& symbol);

// Reads the CSV of a day. A header that is not the day's, a line that is not a point, points not
// oldest first or of two dates, or more than kMaxDayPoints fail with the reason: a path is drawn
// whole or not at all.
platform::Result<DayPath> ReadDayPath(std::string_view csv);

// "9:30am", "2:30pm", "12:00pm" for a minute of the day.
std::string ClockTimeText(int minuteOfDay);

}  // namespace quote
