#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/Result.h"

// The live sources that answer only with a key of the user's, and the keys themselves: secrets,
// kept in the desktop's secret store (or for one run), handed to the private quote site in a
// private folder, and never written to a settings file, a command line, a log or an error text.
namespace quote {

struct KeyedSource {
    const char* name;   // the source's name in quotesite, and its key's name in the store
    const char* title;  // as the window shows it
    const char* where;  // where a key is had, for the dialog's hint
};

inline constexpr std::array<KeyedSource, 3> kKeyedSources{{
    {"stooq", "Stooq", "free from stooq.com"},
    {"tiingo", "Tiingo", "free tier at tiingo.com: real-time bid and ask of US stocks"},
    {"twelvedata", "Twelve Data", "free tier at twelvedata.com: quotes beyond the US"},
}};

// The longest key taken; the sources' own are 32 to 40 characters.
inline constexpr size_t kMaxSourceKeyChars = 256;

// Where quotesite looks for keys when it is given no folder: the service manager's credentials.
// Ticklane's own quotesite processes get exactly the keys Ticklane hands over, so it is cleared.
inline constexpr const char* kServiceKeysVariable = "CREDENTIALS_DIRECTORY";

// Keys by source name; a source without a key is not in it.
using SourceKeys = std::map<std::string, std::string>;

bool IsKeyedSource(std::string_view name);

// A key as typed or pasted, without the blanks around it: printable ASCII without blanks, at
// most kMaxSourceKeyChars. Empty text is no key (valid: it removes one). The reason never holds
// the key.
platform::Result<std::string> CleanSourceKey(std::string_view typed);

// True when a private site of this --source may ask a keyed source: "live" (the whole chain),
// or a comma list naming one of them.
bool SourceUsesKeys(std::string_view siteSource);

// The text with every key in it replaced by "***", for anything shown that came from outside.
std::string MaskKeys(std::string text, const SourceKeys& keys);

}  // namespace quote
