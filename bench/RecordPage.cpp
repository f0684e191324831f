// bench_record_page HOST:PORT PATH FILE: fetches one page with the loaders' own exchange and
// stores the bytes exactly as received, status line and headers included.

#include <cstdio>
#include <optional>
#include <string>

#include "platform/SocketLayer.h"
#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_record_page HOST:PORT PATH FILE\n");
        return 2;
    }
    const std::optional<quote::QuoteServer> server = quote::ParseQuoteServer(argv[1]);
    const platform::SocketLayerLease socketLayer = platform::SocketLayerLease::Start();
    if (!server || !socketLayer.Held()) {
        std::fprintf(stderr, "bench_record_page: bad server %s or no socket layer\n", argv[1]);
        return 2;
    }
    platform::SocketAddress address;
    if (!quote::ResolveHost(server->host, server->port, address)) {
        std::fprintf(stderr, "bench_record_page: cannot resolve %s\n", server->host.c_str());
        return 1;
    }
    static char bytes[quote::kPageBufferSize];
    quote::PageBuffer page{bytes, 0};
    const quote::FetchOutcome outcome =
        quote::FetchQuotePage(address, quote::HostLine(server->host, server->port), argv[2], page);
    if (outcome != quote::FetchOutcome::Page) {
        std::fprintf(stderr, "bench_record_page: no page for %s\n", argv[2]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "bench_record_page: cannot write %s\n", argv[3]);
        return 1;
    }
    const bool written = std::fwrite(bytes, 1, static_cast<std::size_t>(page.length), out) ==
                         static_cast<std::size_t>(page.length);
    return std::fclose(out) == 0 && written ? 0 : 1;
}
