#include "quote/DayPathFetch.h"

#include "platform/SocketLayer.h"
#include "quote/ChartAddress.h"
#include "quote/RequestPath.h"

namespace quote {

namespace {

using Body = platform::Result<std::string>;

// The chart page's path, as "Display Details" asks for it.
std::string ChartRequest(const std::string& symbol) {
    std::string path = kChartPath;
    AppendEncodedSymbol(path, symbol.c_str());
    return path + kChartPeriod;
}

}  // namespace

DayPathFetch::DayPathFetch(QuoteServer server, std::vector<std::string> symbols,
                           std::string chartSymbol, Done done, ExchangeTiming timing)
    : server_(std::move(server)),
      symbols_(std::move(symbols)),
      chartSymbol_(std::move(chartSymbol)),
      done_(std::move(done)),
      timing_(timing) {}

DayPathFetch::~DayPathFetch() {
    Join();
}

Body DayPathFetch::Fetch(const platform::SocketAddress& address, const std::string& path,
                         PageBuffer& page) const {
    const FetchOutcome outcome = FetchQuotePage(address, HostLine(server_.host, server_.port), path,
                                                page, timing_, {}, &Stop());
    if (outcome == FetchOutcome::FailedConnection) {
        return Body::Fail("no connection to " + HostLine(server_.host, server_.port));
    }
    // A short answer is whole here when its frame is: a day of few points is a few bytes.
    if (page.fault != FrameFault::None) {
        return Body::Fail(std::string("the answer was ") + to_string(page.fault));
    }
    if (page.status != kHttpOk) {
        return Body::Fail("the quote site answered HTTP " + std::to_string(page.status));
    }
    return Body::Ok(std::string(page.bytes, static_cast<std::size_t>(page.length)));
}

void DayPathFetch::Execute() {
    DayPathResults results;
    const platform::SocketLayerLease lease = platform::SocketLayerLease::Start();
    platform::SocketAddress address{};
    const bool found = lease.Held() && ResolveHost(server_.host, server_.port, address);
    const std::string unreachable = "cannot find the quote site " + server_.host;
    std::vector<char> bytes(kPageBufferSize);
    PageBuffer page;
    page.bytes = bytes.data();
    if (!chartSymbol_.empty()) {
        const Body body =
            found ? Fetch(address, ChartRequest(chartSymbol_), page) : Body::Fail(unreachable);
        results.chart =
            body ? ReadChartPage(body.value()) : platform::Result<YearChart>::Fail(body.error());
    }
    if (!ratesPath_.empty()) {
        const Body body = found ? Fetch(address, ratesPath_, page) : Body::Fail(unreachable);
        results.rates =
            body ? ReadRatesAnswer(body.value()) : platform::Result<SiteRates>::Fail(body.error());
    }
    for (const std::string& symbol : symbols_) {
        if (Stop().Raised()) {
            return;
        }
        const std::string path = DayPathRequest(symbol);
        SymbolDay day{symbol};
        if (!path.empty()) {
            const Body body = found ? Fetch(address, path, page) : Body::Fail(unreachable);
            day.path =
                body ? ReadDayPath(body.value()) : platform::Result<DayPath>::Fail(body.error());
        }
        results.days.push_back(std::move(day));
    }
    if (!Stop().Raised() && done_) {
        done_(std::move(results));
    }
}

}  // namespace quote
