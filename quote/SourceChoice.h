#pragma once

#include <optional>
#include <string>

#include "quote/QuoteServer.h"

// The quote source the user chose in "Quote Source...", as the settings file keeps it: "live",
// "simulated", "file:PATH" or "office:HOST:PORT".
namespace quote {

struct SourceChoice {
    enum class Kind { Live, Office, File, Simulated };
    Kind kind = Kind::Live;
    std::string value;  // the file's path, or the office gateway's "host:port"
};

// Nothing for an empty or unreadable text.
std::optional<SourceChoice> ParseSourceChoice(const std::string& text);
std::string SourceChoiceText(const SourceChoice& choice);

// The --source of the private quote site for the choice ("live": the site's whole chain of live
// sources, whose members and order quotesite names); empty for an office gateway, which needs no
// site of its own.
std::string PrivateSiteSource(const SourceChoice& choice);

}  // namespace quote
