#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/FileOps.h"
#include "platform/Result.h"
#include "quote/LoadController.h"
#include "quote/PageConnection.h"
#include "quote/PortfolioReader.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteTable.h"
#include "quote/QuoteView.h"
#include "quote/RtQuoteTable.h"
#include "quote/SourceReport.h"

// The steps both kinds of load take, from opening the portfolio to the last batch. Each runs on
// the load's worker thread and reaches the view by posting steps to the window thread.
namespace quote {

// The files of a load in progress and its hold on the socket layer; they close with it, however
// it ends.
struct LoadFiles {
    platform::File portfolio;
    platform::File capture;  // null when it could not be created: no capture lines then
    std::string captureName;
    // True until the load receives its first page: the lines go to the pending file, and the
    // capture file of an earlier load is left as it was.
    bool capturePending = false;
    platform::SocketLayerLease socketLayer;  // held from the opening steps to the end
    PortfolioList list;                      // what the read found of the list's length
};

// The notes that are not empty.
std::vector<std::string> ListNotes(std::vector<std::string> notes);

// "Done getting quotes", with the notes of a list cut short after it in brackets.
std::string DoneText(const std::vector<std::string>& notes);

// The opening steps of a load, on its worker: opens the named portfolio for reading (a failure
// shows "File in use..." with the reason and ends the load), focuses the portfolio box, creates
// the capture file and starts the socket layer; then reads the portfolio's symbols into the
// worker's own table from slot 0 and hands them to the tab's table (shownTable), which lets the
// rows of the last load go. Fails, with the reason, when the load has ended (the view has been
// told). Every step of the window is posted: the worker never waits for the window.
platform::Status OpenLoad(LoadWorker& worker, LoadView& view, const char* captureSuffix,
                          const std::string& portfolioName, QuoteTable& table,
                          QuoteTable& shownTable, LoadFiles& files);
platform::Status OpenLoad(LoadWorker& worker, LoadView& view, const char* captureSuffix,
                          const std::string& portfolioName, RtQuoteTable& table,
                          RtQuoteTable& shownTable, LoadFiles& files);

// The last window step of a load: the tab's button is enabled, the load counts as ended in the
// same step, then finish() (may be empty), ShowSource (when a report is given) and LoadEnded run.
void EndLoad(LoadWorker& worker, LoadView& view, LoadOutcome outcome,
             std::function<void()> finish = {}, const SourceReport* report = nullptr);

// Which batches a tab asks for, and how.
struct BatchPlan {
    const char (&symbols)[kTableCapacity][kSlotSize];
    const char* pathSuffix;
    int maxBatches;
    // The delayed tab restarts the socket layer and reopens its capture file before some batches.
    bool scheduledRestarts;
};

// Parses the page of one batch (length 0: no page) on the worker and hands its rows to the
// window; true when the symbol list is exhausted. statement: the page's source statement (null: no
// page).
using ParseBatch =
    std::function<bool(int batchIndex, int length, const SourceStatement* statement)>;

// Fetches and parses the batches in turn: the "Getting quotes..." and "Connecting to remote
// server" texts, a short page fetched again up to kShortPageAttempts times, an unresolvable
// host giving not-found rows (in the first batch, a host that no attempt could look up ends
// the load as a lost connection). Each page's source statement goes into `report`, and so
// does the reason when no site could be reached. Returns true when the list is done, with the files
// closed and the socket layer released; false when the load has ended: the connection was lost
// (refused twice, or every attempt of a batch got no byte at all: "Connection lost...Reload
// quotes", button enabled, LoadEnded), or the worker was asked to stop.
bool RunBatches(LoadWorker& worker, LoadView& view, const BatchPlan& plan,
                const QuoteServer& server, const ExchangeTiming& timing, PageBuffer& page,
                LoadFiles& files, const ParseBatch& parse, SourceReport& report);

// Rows of the last load that hold a quote: found, and answered by the source.
int QuotedRows(const QuoteTable& table);
int QuotedRows(const RtQuoteTable& table);

}  // namespace quote
