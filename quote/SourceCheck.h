#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CheckResult.h"
#include "platform/Result.h"
#include "quote/SourceKeys.h"

// "Test" in "Quote Source...": quotesite asks one symbol of every source of its chain
// (`quotesite --source S [--keys-dir DIR] --check-sources SYMBOL --tsv`) and prints one line per
// source, in the chain's order: NAME, RESULT, MS and DETAIL separated by tabs, MS empty for a
// source not asked. It ends with status 0 when a source answered, 1 when none did.
namespace quote {

using platform::CheckResult;

struct SourceCheckRow {
    std::string source;  // the source's name in quotesite
    CheckResult result = CheckResult::Failed;
    std::optional<int> ms;  // how long it took; none when it was not asked
    std::string detail;     // why, as the site says it; may be empty
};

// The symbol asked when the portfolio gives none.
inline constexpr const char* kDefaultCheckSymbol = "IBM";
// How long a test may take before it is stopped: the site asks every source of the chain.
inline constexpr int kSourceCheckLimitMs = 60000;
// How much of the check's output is read.
inline constexpr size_t kMaxSourceCheckBytes = 64 * 1024;

// The arguments after the program: the private site's source options, the keys folder when
// there is one, the check.
std::vector<std::string> SourceCheckArguments(const std::string& siteSource,
                                              const std::string& keysFolder,
                                              const std::string& symbol);

// The table printed, or what is wrong with it (with its line number). Any key in a detail is
// shown as "***".
platform::Result<std::vector<SourceCheckRow>> ParseSourceCheck(std::string_view tsv,
                                                               const SourceKeys& keys);

// The result in words: "answered in 120 ms", "refused: DETAIL", "does not know IBM",
// "not asked (no key)", "unreachable: DETAIL", "failed: DETAIL".
std::string CheckResultText(const SourceCheckRow& row, const std::string& symbol);

// The first share of a portfolio file (its first line with a symbol not beginning with "^"), else
// its first index, or kDefaultCheckSymbol when it has none or cannot be read; a line that could be
// taken for an option ends the search.
std::string FirstPortfolioSymbol(const std::string& portfolio);

}  // namespace quote
