#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quote/Palette.h"
#include "quote/QuoteExport.h"
#include "quote/QuoteTable.h"

// Writes the headless listing of one load in the chosen form: text (the rows as they are, then
// the counts on the delayed tab), CSV or JSON. The texts of the alerts that fired follow the rows
// in text, go to standard error with CSV (so the CSV stays whole), and sit in the JSON object.
namespace quote {

enum class ListingFormat { Text, Csv, Json };

// "text", "csv" or "json"; empty for anything else.
std::optional<ListingFormat> ParseListingFormat(std::string_view name);

// ANSI colours of rising and falling rows on a terminal; none when not a terminal.
struct TerminalColours {
    std::string rise;
    std::string fall;
};

// The terminal colours of the palette's rises and falls.
TerminalColours TerminalColoursOf(const Palette& palette);

// The text line of a firing alert in the text listing.
inline constexpr const char* kAlertLinePrefix = "ALERT ";

struct ListingStreams {
    std::FILE* out;
    std::FILE* err;
};

// rows: the quotes of the table's rows (CSV and JSON write them; the text form prints the table's
// row texts in place, coloured by these quotes). alerts: null when no alerts were asked for.
void WriteDelayedListing(ListingStreams streams, ListingFormat format, const QuoteTable& table,
                         const std::vector<Quote>& rows, const MoveCounts& counts,
                         const LoadSource& source, const std::optional<TerminalColours>& colours,
                         const std::vector<std::string>* alerts);

// lines: the text rows as the listing prints them; rows: their quotes.
void WriteRtListing(ListingStreams streams, ListingFormat format,
                    const std::vector<std::string>& lines, const std::vector<Quote>& rows,
                    const LoadSource& source, const std::vector<std::string>* alerts);

}  // namespace quote
