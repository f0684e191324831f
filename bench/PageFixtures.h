#pragma once

#include <string>
#include <vector>

// The recorded quote pages of the parser benchmark and the 20 symbols they were asked for.
namespace bench {

struct PageFixtures {
    std::string delayedPage;  // raw response bytes, headers and chunked body as received
    std::string rtPage;
    std::vector<std::string> symbols;  // upper case, in the order of the request
    std::string folder;                // where they were found
    std::string error;                 // empty when all three were read
};

// Reads the first fixture folder (under sourceDir) that holds all three files.
PageFixtures LoadPageFixtures(const std::string& sourceDir);

}  // namespace bench
