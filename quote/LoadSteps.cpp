#include "quote/LoadSteps.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "platform/FileOps.h"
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

}  // namespace

void StartSocketLayerOrExit() {
    if (!platform::StartSocketLayer()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

bool BeginLoad(LoadView& view, const char* captureSuffix, LoadFiles& files) {
    std::string portfolioName;
    TThread::Synchronize([&] {
        view.SetQuoteButtonEnabled(false);
        view.ClearRowStore();
        portfolioName = view.PortfolioName();
    });

    files.portfolio = OpenPortfolio(portfolioName);
    if (files.portfolio == nullptr) {
        platform::ShowMessage(kErrorCaption, kFileInUseText);
        TThread::Synchronize([&] {
            view.SetQuoteButtonEnabled(true);
            view.LoadEnded(LoadOutcome::PortfolioUnopened);
        });
        return false;
    }
    TThread::Synchronize([&] { view.FocusPortfolio(); });

    files.captureName = CaptureFileName(portfolioName, captureSuffix);
    files.capture = CreateCaptureFile(files.captureName);
    StartSocketLayerOrExit();
    return true;
}

bool RunBatches(LoadView& view, const BatchPlan& plan, const QuoteServer& server,
                const ExchangeTiming& timing, PageBuffer& page, LoadFiles& files,
                const ParseBatch& parse) {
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
    int shortPages = 0;
    while (batchIndex < plan.maxBatches) {
        page.length = 0;
        if (plan.scheduledRestarts && IsScheduledRestart(batchIndex) && shortPages == 0) {
            platform::ReleaseSocketLayer();
            files.capture = ReopenCaptureFile(files.capture, files.captureName);
            StartSocketLayerOrExit();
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

        const FetchOutcome outcome = FetchQuotePage(address, hostLine, request.path, page, timing,
                                                    batchIndex == 0 ? onFirstSend : onLaterSends);
        if (outcome == FetchOutcome::FailedConnection) {
            TThread::Synchronize([&] { view.ShowStatus(kStatusConnectionLost); });
            platform::ReleaseSocketLayer();
            CloseCaptureFile(files.capture);
            std::fclose(files.portfolio);
            TThread::Synchronize([&] {
                view.SetQuoteButtonEnabled(true);
                view.LoadEnded(LoadOutcome::ConnectionLost);
            });
            return false;
        }
        if (outcome == FetchOutcome::ShortPage) {
            // The short page released the socket layer; take it back so that start and
            // release stay paired and the next attempt can reach the site.
            StartSocketLayerOrExit();
            if (++shortPages < kShortPageAttempts) {
                platform::SleepMs(timing.shortPageRetryWaitMs);
                continue;
            }
            page.length = 0;  // give up on this batch: its symbols get not-found rows
        }
        shortPages = 0;
        if (parse(batchIndex++, page.length)) {
            break;
        }
    }

    CloseCaptureFile(files.capture);
    std::fclose(files.portfolio);
    platform::ReleaseSocketLayer();
    return true;
}

}  // namespace quote
