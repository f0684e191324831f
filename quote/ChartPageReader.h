#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "quote/SourceStatement.h"

// The figures of the quote site's one-year chart page ("/q/bc?s=SYM&t=1y"), read back from the
// texts the page shows: its heading, its previous close and the tooltip of every day
// ("Tue Dec 16 2025: close 243.69, volume 2,728,269"), so that Ticklane can draw the chart in a
// window of its own.
namespace quote {

// Days read at most: a year of calendar days, as the site draws at most.
inline constexpr int kMaxChartDays = 366;

struct ChartDay {
    std::string date;        // as the page writes it, "Tue Dec 16 2025"
    std::int64_t close = 0;  // hundredths of a cent
    std::int64_t volume = 0;
};

struct YearChart {
    std::string heading;         // "International Business Machines (IBM)", markup undone
    std::vector<ChartDay> days;  // oldest first
    std::optional<std::int64_t> previousClose;
    SourceStatement source;
};

// Reads a chart page body. A page without a day (an error page, another site's page) fails with
// the reason.
platform::Result<YearChart> ReadChartPage(std::string_view page);

}  // namespace quote
