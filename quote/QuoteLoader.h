#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quote/DelayedParser.h"
#include "quote/LoadController.h"
#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteTable.h"
#include "quote/QuoteView.h"
#include "quote/RtParser.h"
#include "quote/RtQuoteTable.h"

// One load of a quote tab on a worker thread, of either kind: LoadnProcess (the "Quotes" tab:
// the first 2,000 symbols, counts, the automatic sort) and LoadnProcessRt (the "RealTime" tab:
// the first 60). The worker is given what it needs of the tab when it begins; it reads the
// portfolio, fetches and parses the pages into a table of its own and writes the capture file,
// and hands each page's rows and quotes, and every status, to the window thread as values, in
// posted steps it never waits for. A tab's LoadController owns and starts it.
namespace quote {

struct LoadFiles;

struct DelayedLoad {
    using Table = QuoteTable;
    using Parser = DelayedParserState;
    using View = DelayedQuoteView;
};

struct RtLoad {
    using Table = RtQuoteTable;
    using Parser = RtParserState;
    using View = RtQuoteView;
};

template <typename Kind>
class QuoteLoader : public LoadWorker {
  public:
    using Table = typename Kind::Table;
    using Parser = typename Kind::Parser;
    using View = typename Kind::View;

    // table, parser and view are the tab's, touched on the window thread only.
    QuoteLoader(Table& table, Parser& parser, View& view, QuoteServer server,
                ExchangeTiming timing = {});

    // Window thread: disables the tab's button, empties its row store, takes the portfolio's
    // name and the parser's search start.
    void Begin() override;

  protected:
    void Execute() override;

  private:
    // The end of a completed load: counts, notes, status, sort; posted with the report.
    void Finish(const LoadFiles& files, SourceReport report);
    // Counts a quote handed to the window: quoted rows, advancers, decliners, unchanged.
    void Tally(const Quote& quote);

    Table& table_;
    Parser& parser_;
    View& view_;
    QuoteServer server_;
    ExchangeTiming timing_;
    std::string portfolio_;
    Parser parsing_;              // the worker's copy, handed back after each page
    std::unique_ptr<Table> own_;  // the worker's table: slots, rows and quotes
    std::int32_t RowsFilled = 0;
    int quotedRows_ = 0;
    MoveCounts moves_;
};

extern template class QuoteLoader<DelayedLoad>;
extern template class QuoteLoader<RtLoad>;

}  // namespace quote
