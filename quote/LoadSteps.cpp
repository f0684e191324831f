#include "quote/LoadSteps.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "platform/WorkerThread.h"
#include "quote/PortfolioReader.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "quote/RequestPath.h"

namespace quote {
namespace {

using platform::TThread;

bool IsScheduledRestart(int batchIndex) {
    return std::ranges::find(kScheduledRestartBatches, batchIndex) !=
           std::end(kScheduledRestartBatches);
}

// The first page has come: the pending lines become the capture file, which the open file goes
// on writing under its new name.
void KeepCapture(LoadFiles& files) {
    if (!files.capturePending) {
        return;
    }
    files.capturePending = false;
    std::rename(PendingCaptureName(files.captureName).c_str(), files.captureName.c_str());
}

// Closes the files. A load that never received a page leaves no capture lines behind, so the
// capture file of the last load that did stays untouched.
void CloseFiles(LoadFiles& files) {
    files.capture.reset();
    files.portfolio.reset();
    if (files.capturePending) {
        files.capturePending = false;
        std::remove(PendingCaptureName(files.captureName).c_str());
    }
}

// "Connection lost...Reload quotes", the files closed, the socket layer released, the end.
void EndAsConnectionLost(LoadWorker& worker, LoadView& view, LoadFiles& files) {
    TThread::Synchronize([&] { view.ShowStatus(kStatusConnectionLost); });
    platform::ReleaseSocketLayer();
    CloseFiles(files);
    EndLoad(worker, view, LoadOutcome::ConnectionLost);
}

// A stopped load ends quietly: its owner is closing the window, which asks nothing more.
void EndAsStopped(LoadFiles& files) {
    platform::ReleaseSocketLayer();
    CloseFiles(files);
}

}  // namespace

bool BeginLoad(LoadWorker& worker, LoadView& view, const char* captureSuffix, LoadFiles& files) {
    std::string portfolioName;
    TThread::Synchronize([&] {
        view.SetQuoteButtonEnabled(false);
        view.ClearRowStore();
        portfolioName = view.PortfolioName();
    });

    files.portfolio.reset(OpenPortfolio(portfolioName));
    if (files.portfolio == nullptr) {
        platform::ShowMessage(kErrorCaption, kFileInUseText);
        EndLoad(worker, view, LoadOutcome::PortfolioUnopened);
        return false;
    }
    TThread::Synchronize([&] { view.FocusPortfolio(); });

    files.captureName = CaptureFileName(portfolioName, captureSuffix);
    files.capture = CreateCaptureFile(PendingCaptureName(files.captureName));
    files.capturePending = true;
    // The POSIX layer always starts; a failed start would end the load as a lost connection.
    if (!platform::StartSocketLayer()) {
        EndAsConnectionLost(worker, view, files);
        return false;
    }
    return true;
}

void EndLoad(LoadWorker& worker, LoadView& view, LoadOutcome outcome,
             const std::function<void()>& finish) {
    TThread::Synchronize([&] {
        view.SetQuoteButtonEnabled(true);
        worker.EndWindowSteps();
        if (finish) {
            finish();
        }
        view.LoadEnded(outcome);
    });
}

bool RunBatches(LoadWorker& worker, LoadView& view, const BatchPlan& plan,
                const QuoteServer& server, const ExchangeTiming& timing, PageBuffer& page,
                LoadFiles& files, const ParseBatch& parse) {
    const platform::StopSignal& stop = worker.Stop();
    // The first request's send is followed by "Getting quotes..."; later sends by nothing.
    const std::function<void()> onFirstSend = [&] {
        TThread::Synchronize([&] { view.ShowStatus(kStatusGettingQuotes); });
    };
    const std::function<void()> onLaterSends;
    const std::string hostLine = HostLine(server.host, server.port);
    // Kept for the whole load, so that a batch allocates nothing of its own.
    RequestPath request;
    request.path.reserve(kRequestBufferSize);
    int batchIndex = 0;
    // Attempts of the current batch that got a short page, and how many of them got no byte.
    // Each batch counts its own: a batch never inherits the attempts of the one before.
    int countedBatch = -1;
    int shortPages = 0;
    int emptyPages = 0;
    bool askedForPage = false;
    while (batchIndex < plan.maxBatches) {
        if (stop.Raised()) {
            EndAsStopped(files);
            return false;
        }
        if (batchIndex != countedBatch) {
            countedBatch = batchIndex;
            shortPages = 0;
            emptyPages = 0;
        }
        page.length = 0;
        if (plan.scheduledRestarts && IsScheduledRestart(batchIndex) && shortPages == 0) {
            platform::ReleaseSocketLayer();
            ReopenCaptureFile(files.capture, files.capturePending
                                                 ? PendingCaptureName(files.captureName)
                                                 : files.captureName);
            if (!platform::StartSocketLayer()) {
                EndAsConnectionLost(worker, view, files);
                return false;
            }
        }

        BuildRequestPath(plan.symbols, batchIndex, plan.pathSuffix, request);
        // Every slot looked at sets the status, all in one hand-over to the window thread:
        // a blocking hand-over per slot made a long load wait on the scheduler 20 times a batch.
        if (request.slotsLookedAt > 0) {
            TThread::Synchronize([&] {
                for (int i = 0; i < request.slotsLookedAt; ++i) {
                    view.ShowStatus(kStatusGettingQuotes);
                }
            });
        }
        if (request.path.empty()) {
            break;
        }

        askedForPage = true;
        platform::SocketAddress address;
        if (!ResolveHost(server.host, server.port, address)) {
            if (parse(batchIndex++, 0)) {
                break;
            }
            continue;
        }
        if (batchIndex == 0) {
            TThread::Synchronize([&] { view.ShowStatus(kStatusConnecting); });
        }

        const FetchOutcome outcome =
            FetchQuotePage(address, hostLine, request.path, page, timing,
                           batchIndex == 0 ? onFirstSend : onLaterSends, &stop);
        if (stop.Raised()) {
            if (outcome == FetchOutcome::ShortPage) {
                platform::StartSocketLayer();  // balances the short page's release
            }
            EndAsStopped(files);
            return false;
        }
        if (outcome == FetchOutcome::FailedConnection) {
            EndAsConnectionLost(worker, view, files);
            return false;
        }
        if (page.length > 0) {
            KeepCapture(files);
        }
        if (outcome == FetchOutcome::ShortPage) {
            // The short page released the socket layer; take it back so that start and
            // release stay paired and the next attempt can reach the site.
            if (!platform::StartSocketLayer()) {
                EndAsConnectionLost(worker, view, files);
                return false;
            }
            ++shortPages;
            if (page.length == 0) {
                ++emptyPages;
            }
            if (shortPages < kShortPageAttempts) {
                stop.Sleep(timing.shortPageRetryWaitMs);
                continue;
            }
            if (emptyPages == shortPages) {
                // Not one byte in any attempt: the site is gone, not short of quotes.
                EndAsConnectionLost(worker, view, files);
                return false;
            }
            page.length = 0;  // give up on this batch: its symbols get not-found rows
        }
        if (parse(batchIndex++, page.length)) {
            break;
        }
    }

    // A list that needed no page at all (an empty portfolio) is done: its capture file is empty.
    if (!askedForPage) {
        KeepCapture(files);
    }
    CloseFiles(files);
    platform::ReleaseSocketLayer();
    return true;
}

}  // namespace quote
