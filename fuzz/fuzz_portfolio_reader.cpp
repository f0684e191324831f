// Any file bytes through the portfolio reader: written to a temporary file, then read into the
// symbol slots the way a load reads its portfolio.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quote/PortfolioReader.h"

namespace {

quote::QuoteTable table;  // static storage, as in the program

const std::string& PortfolioPath() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder != nullptr ? folder : "/tmp") + "/ticklane_fuzz_portfolio_" +
               std::to_string(::getpid()) + ".txt";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(PortfolioPath().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size) {
        std::abort();  // the temporary folder is unusable: nothing was tested
    }
    std::fclose(file);

    const platform::Result<int> read =
        quote::ReadPortfolio(PortfolioPath(), table.Symbols, table.SymbolLengths);
    if (!read || read.value() < 0 || read.value() > quote::kTableCapacity) {
        std::abort();
    }
    const int lines = read.value();
    // Every line needs at least one byte of the file, and every slot holds a terminated text of
    // at most 6 characters whose recorded length matches.
    if (static_cast<std::size_t>(lines) > size) {
        std::abort();
    }
    for (int slot = 0; slot < lines; ++slot) {
        const std::size_t length = ::strnlen(table.Symbols[slot], quote::kSlotSize);
        if (length > static_cast<std::size_t>(quote::kSlotMaxLength) ||
            table.SymbolLengths[slot] != static_cast<std::int32_t>(length)) {
            std::abort();
        }
    }
    return 0;
}
