#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The quote site's statement of where a page's figures come from. It opens the page body as one
// HTML comment, before anything the page parsers look at:
//
//   <!--quote-source kind=live name=Stooq trouble=stooq.com%20unreachable... unavailable=IBM,KO
//   delisted=LEH currency=IBM%3AUSD,VOD.L%3AGBp cached=2 -->
//
// (one line; pairs separated by one blank; values percent-encoded, so a value never holds a
// blank, a tag or a quote; symbol lists joined by commas). kind and name are required; the
// others are left out when empty. The quote site writes it; the loaders read it from every page.
namespace quote {

enum class SourceKind { Unknown, Simulated, Live, File };

struct SourceStatement {
    SourceKind kind = SourceKind::Unknown;  // Unknown: no statement, or one that cannot be read
    std::string name;                       // "Simulated market", "Stooq", "prices.csv"
    std::string trouble;                    // empty, or why the source is in trouble, in one line
    std::vector<std::string> unavailable;   // symbols of the page the source could not answer
    std::vector<std::string> delisted;      // symbols of the page that are no longer quoted
    int cached = 0;                         // quotes of the page served from an older answer
    // The currency of each quote that states one, as "SYMBOL:CODE" pairs: symbol, code.
    std::vector<std::pair<std::string, std::string>> currencies;
    std::string rates;  // an answer of exchange rates: the date of the latest ("2026-12-15")
};

inline constexpr char kSourceStatementOpening[] = "<!--quote-source ";
inline constexpr char kSourceStatementClosing[] = " -->";
// The statement opens within this many bytes of the page body, and is at most
// kMaxSourceStatementBytes long.
inline constexpr int kSourceStatementReach = 2048;
inline constexpr int kMaxSourceStatementBytes = 2048;
// As much as the quote site writes: every source of its chain and what each asks of the user.
inline constexpr int kMaxStatementTroubleChars = 500;

// "simulated", "live", "file", "unknown".
const char* SourceKindName(SourceKind kind);

// The currency a statement gives a symbol (upper case, as the row shows it); empty when none.
std::optional<std::string> StatedCurrency(const SourceStatement& statement,
                                          std::string_view symbol);

// Reads the statement of a page body. Kind Unknown when there is none or it is malformed. The
// texts it gives are cleaned of control characters (quote/PrintableText.h): they are printed.
SourceStatement ReadSourceStatement(const char* page, int pageLength);

}  // namespace quote
