#include "bench/PageFixtures.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "bench/BenchConstants.h"

namespace bench {

namespace {

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::string> SymbolLines(const std::string& text) {
    std::vector<std::string> symbols;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string symbol;
        for (char c : line) {
            if (!std::isspace(static_cast<unsigned char>(c))) {
                symbol += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        if (!symbol.empty()) {
            symbols.push_back(symbol);
        }
    }
    return symbols;
}

}  // namespace

PageFixtures LoadPageFixtures(const std::string& sourceDir) {
    PageFixtures fixtures;
    for (const char* folder : kFixtureFolders) {
        const std::string base = sourceDir + "/" + folder + "/";
        std::string symbolText;
        if (ReadWhole(base + kDelayedPageFile, fixtures.delayedPage) &&
            ReadWhole(base + kRtPageFile, fixtures.rtPage) &&
            ReadWhole(base + kSymbolsFile, symbolText)) {
            fixtures.symbols = SymbolLines(symbolText);
            fixtures.folder = base;
            return fixtures;
        }
    }
    fixtures.error = "no recorded pages in tests/fixtures or bench/fixtures (run scripts/bench)";
    return fixtures;
}

}  // namespace bench
