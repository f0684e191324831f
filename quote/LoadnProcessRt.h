#pragma once

#include <string>

#include "quote/LoadController.h"
#include "quote/PageConnection.h"
#include "quote/PortfolioReader.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteView.h"
#include "quote/RtParser.h"
#include "quote/RtQuoteTable.h"

namespace quote {

// One real-time load on a worker thread: the first 60 symbols of the portfolio named by the
// view, in at most three batches of 20, parsed and shown on the window thread, with the capture
// file "<name>_data_qt2.txt". A tab's LoadController owns and starts it.
// "15 symbols left out: the RealTime tab shows the first 60", when a list goes on past the first
// 60 symbols (to its first empty line, past the table too); else empty.
std::string RtLeftOutNote(const PortfolioList& list);

class LoadnProcessRt : public LoadWorker {
  public:
    LoadnProcessRt(RtQuoteTable& table, RtParserState& parser, RtQuoteView& view,
                   QuoteServer server, ExchangeTiming timing = {});

  protected:
    void Execute() override;

  private:
    RtQuoteTable& table_;
    RtParserState& parser_;
    RtQuoteView& view_;
    QuoteServer server_;
    ExchangeTiming timing_;
    std::int32_t RowsFilled = 0;
};

}  // namespace quote
