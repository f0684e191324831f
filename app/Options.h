#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "quote/ListingWriter.h"

// The command line of Ticklane, parsed with QCommandLineParser into plain options.
namespace app {

struct Options {
    bool print = false;
    bool realtime = false;
    bool load = false;
    bool userFolder = false;
    bool withSite = false;
    bool help = false;
    bool version = false;
    std::optional<std::string> quoteHost;
    std::string siteSource = "simulated";  // --site-source: the private site's quote source
    std::optional<std::string> portfolio;
    quote::ListingFormat format = quote::ListingFormat::Text;  // --format, with --print
    std::optional<std::string> alertsFile;                     // --alerts, with --print
    bool holdings = false;                                     // --holdings, with --print
    // --holdings-currency, with --holdings: the currency of the totals, as typed ("EUR")
    std::optional<std::string> holdingsCurrency;
};

// Parses the arguments after the program name; fails with the words that tell the user what is
// wrong with the command line (the program then ends with the misuse status).
platform::Result<Options> ParseOptions(const std::vector<std::string>& arguments);

// The text of --help.
const char* UsageText();

}  // namespace app
