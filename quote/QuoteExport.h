#pragma once

#include <string>
#include <vector>

#include "quote/Quote.h"
#include "quote/SourceStatement.h"

// The rows of a load as CSV (RFC 4180: a header row, CRLF line ends, fields with a comma, a
// quote or a line break quoted) or as one JSON object, for scripts and the "Export Quotes..."
// command. Texts go out as UTF-8 (the rows hold Latin-1).
namespace quote {

// Where and when the rows were loaded.
struct LoadSource {
    std::string loadTime;                   // ISO 8601, as in "2026-12-16T14:30:05Z"
    std::string host;                       // the quote site, "host:port"
    SourceKind kind = SourceKind::Unknown;  // as the pages stated it
    std::string name;                       // empty when unknown
    std::string trouble;                    // empty when none
};

// CSV: the quotes' texts as the grid shows them (see Quote.h), one line per row, and last a
// status column (see RowStatus); a row without figures leaves its figure fields empty.
std::string DelayedCsv(const std::vector<Quote>& rows);
std::string RtCsv(const std::vector<Quote>& rows);

// JSON: {"tab", "loadTime", "sourceHost", "source": {"kind", "name", "trouble"}, "rows": [...],
// "counts" (delayed only), "alerts" (when given: the texts of the alerts that fired)}; numbers as
// numbers, exactly as the page wrote them (null where the quote has none), "found": false alone
// for a not-found row, "available": false for a row the source gave no figures for, "stale" for
// the others.
std::string DelayedJson(const std::vector<Quote>& rows, const MoveCounts& counts,
                        const LoadSource& source, const std::vector<std::string>* alerts = nullptr);
std::string RtJson(const std::vector<Quote>& rows, const LoadSource& source,
                   const std::vector<std::string>* alerts = nullptr);

// The "source" object of the JSON forms: {"kind", "name", "trouble"} (null when none).
std::string SourceJson(const LoadSource& source);

// The current time in the form LoadSource wants.
std::string CurrentIsoTime();

}  // namespace quote
