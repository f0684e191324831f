#pragma once

#include <set>
#include <string>
#include <vector>

#include "quote/SourceStatement.h"

// What one load learned about where its quotes came from: the statements of its pages, summed,
// and why it could not reach the site when it could not. The window shows it in its title and
// status field, the listing on standard error and in its JSON.
namespace quote {

struct SourceReport {
    std::string site;                   // "host:port" of the quote site asked
    SourceStatement source;             // kind and name of the last page that stated them
    int pages = 0;                      // pages received
    std::string trouble;                // the last trouble a page stated
    std::set<std::string> unavailable;  // symbols the source could not answer
    std::set<std::string> delisted;     // symbols no longer quoted
    int cached = 0;                     // quotes served from an older answer while in trouble
    std::string unreachable;            // the load reached no site: why, and how to get quotes
    int quotedRows = 0;                 // rows of the load with a quote from the source
    // The sources named by the pages that gave a quote, each once, in the order first seen.
    std::vector<std::string> quotedBy;
};

// Adds the statement of one received page.
void AddPageStatement(SourceReport& report, const SourceStatement& statement);

// Notes that a page named so ("Cboe", or "Cboe, Nasdaq" for a page of a chain) gave a quote.
void AddQuotedPage(SourceReport& report, const std::string& pageName);

// Names the load's source by the pages that gave quotes, when any did: a page no source could
// answer is named as the first source of a chain names its pages, which gave none of the rows.
void NameByQuotedPages(SourceReport& report);

// "Ticklane - Simulated market (not real prices)", "Ticklane - Live prices: Stooq",
// "Ticklane - Prices from prices.csv", "Ticklane - Quote site HOST:PORT (unknown source)".
std::string SourceTitle(const std::string& programName, const SourceReport& report);

// The source in a few words: "Simulated market (not real prices)", "Live prices: Stooq", ...
std::string SourceLabel(const SourceReport& report);

// Trouble of the load in one line, empty when there was none: the reason, and how many quotes
// were unavailable or came from the cache. When no quote at all could be had from a live source
// it reads "Live prices unavailable: REASON".
std::string SourceTroubleText(const SourceReport& report);

// True when the load had no quote at all because the source failed.
bool NoQuoteBecauseSourceFailed(const SourceReport& report);

// The texts of a site that could not be reached (the load ended as a lost connection).
std::string NothingListeningText(const std::string& site);
std::string HostLookupFailedText(const std::string& host);
std::string SiteSilentText(const std::string& site);

}  // namespace quote
