#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/WorkerThread.h"
#include "quote/ChartPageReader.h"
#include "quote/DayPath.h"
#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"
#include "quote/RatesAnswer.h"

// The worker that fetches the days' paths of some symbols (the holdings' sparklines) and, when
// asked, one symbol's chart page (the chart window) or the exchange rates (the holdings in
// several currencies) from the quote site, off the window thread.
namespace quote {

struct SymbolDay {
    std::string symbol;
    platform::Result<DayPath> path = platform::Result<DayPath>::Fail("not fetched");
};

struct DayPathResults {
    std::vector<SymbolDay> days;  // in the order asked
    // The chart page's figures, when one was asked for.
    std::optional<platform::Result<YearChart>> chart;
    // The exchange rates, when they were asked for.
    std::optional<platform::Result<SiteRates>> rates;
};

class DayPathFetch : public platform::TThread {
  public:
    // Runs on the worker once everything asked for has been fetched; not when the fetch was
    // asked to stop.
    using Done = std::function<void(DayPathResults)>;

    DayPathFetch(QuoteServer server, std::vector<std::string> symbols, std::string chartSymbol,
                 Done done, ExchangeTiming timing = {});
    ~DayPathFetch() override;
    // Asks for the exchange rates of this request path (RatesRequest) too; before Start().
    void AlsoRates(std::string ratesPath) { ratesPath_ = std::move(ratesPath); }

  protected:
    void Execute() override;

  private:
    // The body of one 200 answer, or why there is none.
    platform::Result<std::string> Fetch(const platform::SocketAddress& address,
                                        const std::string& path, PageBuffer& page) const;

    QuoteServer server_;
    std::vector<std::string> symbols_;
    std::string chartSymbol_;
    std::string ratesPath_;
    Done done_;
    ExchangeTiming timing_;
};

}  // namespace quote
