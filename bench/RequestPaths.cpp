// bench_request_paths PORTFOLIO: prints the delayed-quote request path of every batch of the
// portfolio, one a line, exactly as the loader builds them (the curl baseline fetches these).

#include <cstdio>

#include "quote/PortfolioReader.h"
#include "quote/QuoteTable.h"
#include "quote/RequestPath.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_request_paths PORTFOLIO\n");
        return 2;
    }
    static quote::QuoteTable table;
    const platform::Result<int> read =
        quote::ReadPortfolio(argv[1], table.Symbols, table.SymbolLengths);
    if (!read) {
        std::fprintf(stderr, "bench_request_paths: cannot read %s: %s\n", argv[1],
                     read.error().c_str());
        return 1;
    }
    const int batches = quote::kRequestedSlots / quote::kBatchSize;
    for (int batch = 0; batch < batches; ++batch) {
        const quote::RequestPath request =
            quote::BuildRequestPath(table.Symbols, batch, quote::kDelayedPathSuffix);
        if (request.path.empty()) {
            break;
        }
        std::printf("%s\n", request.path.c_str());
    }
    return 0;
}
