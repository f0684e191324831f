#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteTable.h"
#include "quote/QuoteView.h"

// The steps both loaders take, from opening the portfolio to the last batch. Each runs on the
// loader's worker thread and reaches the view through Synchronize.
namespace quote {

// Nothing can be fetched without the socket layer; the program then ends quietly.
void StartSocketLayerOrExit();

// The files of a load in progress.
struct LoadFiles {
    std::FILE* portfolio = nullptr;
    std::FILE* capture = nullptr;  // null when it could not be created: no capture lines then
    std::string captureName;
};

// Disables the tab's button, empties its row store, opens the named portfolio for reading
// (reporting "File in use..." and ending the load when it cannot), focuses the portfolio box,
// creates the capture file and starts the socket layer. False when the load has ended.
bool BeginLoad(LoadView& view, const char* captureSuffix, LoadFiles& files);

// Which batches a tab asks for, and how.
struct BatchPlan {
    const char (&symbols)[kTableCapacity][kSlotSize];
    const char* pathSuffix;
    int maxBatches;
    // The delayed tab restarts the socket layer and reopens its capture file before some batches.
    bool scheduledRestarts;
};

// Parses the page of one batch (length 0: no page) on the window thread and shows its rows;
// true when the symbol list is exhausted.
using ParseBatch = std::function<bool(int batchIndex, int length)>;

// Fetches and parses the batches in turn: the "Getting quotes..." and "Connecting to remote
// server" texts, a short page fetched again up to kShortPageAttempts times, an unresolvable
// host giving not-found rows. Returns true when the list is done, with the files closed and the
// socket layer released; false when the connection was lost, and the load has then ended
// ("Connection lost...Reload quotes", button enabled, LoadEnded).
bool RunBatches(LoadView& view, const BatchPlan& plan, const QuoteServer& server,
                const ExchangeTiming& timing, PageBuffer& page, LoadFiles& files,
                const ParseBatch& parse);

}  // namespace quote
