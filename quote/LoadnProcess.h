#pragma once

#include "quote/DelayedParser.h"
#include "quote/LoadController.h"
#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteTable.h"
#include "quote/QuoteView.h"

namespace quote {

// One delayed-quote load on a worker thread: reads the portfolio named by the view, fetches the
// first 2000 symbols in batches of 20, has each page parsed on the window thread, keeps the
// capture file "<name>_data_qt1.txt", counts advancers, decliners and unchanged rows and
// finishes the display. A tab's LoadController owns and starts it.
class LoadnProcess : public LoadWorker {
  public:
    LoadnProcess(QuoteTable& table, DelayedParserState& parser, DelayedQuoteView& view,
                 QuoteServer server, ExchangeTiming timing = {});

  protected:
    void Execute() override;

  private:
    QuoteTable& table_;
    DelayedParserState& parser_;
    DelayedQuoteView& view_;
    QuoteServer server_;
    ExchangeTiming timing_;
    std::int32_t RowsFilled = 0;
};

}  // namespace quote
