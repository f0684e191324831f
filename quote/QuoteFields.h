#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"

// The rows a tab shows, read back field by field from their fixed columns, for export, alerts
// and the age mark. Texts are as the row holds them, less surrounding blanks (Latin-1).
namespace quote {

struct DelayedFields {
    std::string symbol;
    std::string time;
    std::string zone;
    std::string price;
    std::string change;         // with the row's sign, as in "+2.29"
    std::string percentChange;  // as in "-1.03%"
    std::string volume;         // as in "1,234,567"
    bool found = true;          // false for the not-found row
    bool available = true;      // false: listed, but the source could not answer (figures N/A)
    bool delisted = false;      // the site says it is no longer quoted
    bool stale = false;         // see IsStaleTime
};

struct RtFields {
    std::string symbol;
    std::string time;
    std::string trade;
    std::string change;      // with its sign, as in "-0.42 (1.52%)"
    std::string afterHours;  // with its sign, as in "+0.10 (0.04%)"
    std::string bid;
    std::string ask;
    bool found = true;      // false for the not-found row
    bool available = true;  // false: the page gave no figures (the grid's "N/A" form), or the
                            // source could not answer
    bool delisted = false;  // no longer quoted
    bool stale = false;
};

// "ok", "not found", "unavailable" or "delisted".
const char* RowStatus(bool found, bool available, bool delisted);

// The figures of a row as numbers; empty where the row holds no number there.
struct DelayedFigures {
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> percentChange;
    std::optional<double> volume;
};

struct RtFigures {
    std::optional<double> trade;
    std::optional<double> change;
    std::optional<double> percentChange;
    std::optional<double> afterHours;
    std::optional<double> afterHoursPercent;
    std::optional<double> bid;
    std::optional<double> ask;
};

DelayedFields ReadDelayedFields(const QuoteRow& row);
// Rows 0 to RowsStored - 1 of the table, in the order the grid shows them.
std::vector<DelayedFields> ReadDelayedRows(const QuoteTable& table);

// text: the row text (at most 92 characters); changeIndicator decides the "N/A" form.
RtFields ReadRtFields(std::string_view text, double changeIndicator);

// Marks the rows whose symbols the source stated it could not answer, or no longer quotes.
void MarkSourceStates(std::vector<DelayedFields>& rows, const std::set<std::string>& unavailable,
                      const std::set<std::string>& delisted);
void MarkSourceStates(std::vector<RtFields>& rows, const std::set<std::string>& unavailable,
                      const std::set<std::string>& delisted);

DelayedFigures FiguresOf(const DelayedFields& fields);
RtFigures FiguresOf(const RtFields& fields);

// A decimal number filling the whole text: an optional sign, digits with grouping commas, an
// optional point and fraction, an optional "%" at the end. Empty for anything else.
std::optional<double> ReadFigure(std::string_view text);

// Quote age. A row is stale when its time is not a clock time of today's session: "h:mm" or
// "hh:mm", optionally followed by "am" or "pm" and then a blank or the end. So "Unknown" (no
// trade today), a date such as "12/15" that stands in for the time of an earlier day's quote,
// and an empty time are stale.
bool IsStaleTime(std::string_view time);

// The same for one row as the grids paint it, without building its fields: a blank row and a
// not-found row are not stale, nor is a real-time row in the "N/A" form.
bool DelayedRowIsStale(const QuoteRow& row);
bool RtRowIsStale(std::string_view text, double changeIndicator);

}  // namespace quote
