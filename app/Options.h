#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quote/ListingWriter.h"

// The command line of Ticklane, parsed with QCommandLineParser into plain options.
namespace app {

inline constexpr int kExitUsage = 2;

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
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line is good
};

// Parses the arguments after the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The text of --help.
const char* UsageText();

}  // namespace app
