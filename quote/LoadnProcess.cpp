#include "quote/LoadnProcess.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "quote/PortfolioReader.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "quote/RequestPath.h"

namespace quote {
namespace {

constexpr int kDelayedMaxBatches = kRequestedSlots / kBatchSize;

using platform::TThread;

void StartSocketLayerOrExit() {
    if (!platform::StartSocketLayer()) {
        // Nothing can be fetched without it; the program ends quietly.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

bool IsScheduledRestart(int batchIndex) {
    return std::ranges::find(kScheduledRestartBatches, batchIndex) !=
           std::end(kScheduledRestartBatches);
}

}  // namespace

LoadnProcess::LoadnProcess(QuoteTable& table, DelayedParserState& parser, DelayedQuoteView& view,
                           QuoteServer server, ExchangeTiming timing)
    : table_(table), parser_(parser), view_(view), server_(std::move(server)), timing_(timing) {}

void LoadnProcess::Execute() {
    const auto buffer = std::make_unique<char[]>(kPageBufferSize);
    PageBuffer page{buffer.get(), 0};

    std::string portfolioName;
    TThread::Synchronize([&] {
        view_.SetQuoteButtonEnabled(false);
        view_.ClearRowStore();
        portfolioName = view_.PortfolioName();
    });

    std::FILE* portfolio = OpenPortfolio(portfolioName);
    if (portfolio == nullptr) {
        platform::ShowMessage(kErrorCaption, kFileInUseText);
        TThread::Synchronize([&] {
            view_.SetQuoteButtonEnabled(true);
            view_.LoadEnded(LoadOutcome::PortfolioUnopened);
        });
        return;
    }
    TThread::Synchronize([&] { view_.FocusPortfolio(); });

    const std::string captureName = CaptureFileName(portfolioName, kDelayedCaptureSuffix);
    std::FILE* capture = CreateCaptureFile(captureName);
    StartSocketLayerOrExit();

    TThread::Synchronize([&] { table_.RowsStored = 0; });
    for (int slot = 0; slot < kRequestedSlots; ++slot) {
        table_.Symbols[slot][0] = '\0';
    }
    table_.QuoteCount = ReadPortfolioLines(portfolio, table_.Symbols, table_.SymbolLengths);
    RowsFilled = 0;

    // Parses one page (or an empty one) on the window thread; true when the list is exhausted.
    const auto parse = [&](int batchIndex, int length) {
        bool exhausted = false;
        TThread::Synchronize([&] {
            exhausted = ParseQuotePage(parser_, page.bytes, length, batchIndex, table_, RowsFilled,
                                       capture, view_);
            table_.RowsStored = RowsFilled;
        });
        return exhausted;
    };
    const auto showGettingQuotes = [&] {
        TThread::Synchronize([&] { view_.ShowStatus(kStatusGettingQuotes); });
    };

    const std::string hostLine = HostLine(server_.host, server_.port);
    RequestPath request;
    request.path.reserve(kRequestBufferSize);
    int batchIndex = 0;
    int shortPages = 0;
    while (batchIndex < kDelayedMaxBatches) {
        page.length = 0;
        if (IsScheduledRestart(batchIndex) && shortPages == 0) {
            platform::ReleaseSocketLayer();
            capture = ReopenCaptureFile(capture, captureName);
            StartSocketLayerOrExit();
        }

        BuildRequestPath(table_.Symbols, batchIndex, kDelayedPathSuffix, request);
        // Every slot looked at sets the status, all in one hand-over to the window thread:
        // a blocking hand-over per slot made a long load wait on the scheduler 20 times a batch.
        if (request.slotsLookedAt > 0) {
            TThread::Synchronize([&] {
                for (int i = 0; i < request.slotsLookedAt; ++i) {
                    view_.ShowStatus(kStatusGettingQuotes);
                }
            });
        }
        if (request.path.empty()) {
            break;
        }

        platform::SocketAddress address;
        if (!ResolveHost(server_.host, server_.port, address)) {
            if (parse(batchIndex++, 0)) {
                break;
            }
            continue;
        }
        if (batchIndex == 0) {
            TThread::Synchronize([&] { view_.ShowStatus(kStatusConnecting); });
        }

        const FetchOutcome outcome = FetchQuotePage(
            address, hostLine, request.path, page, timing_,
            batchIndex == 0 ? std::function<void()>(showGettingQuotes) : std::function<void()>());
        if (outcome == FetchOutcome::FailedConnection) {
            TThread::Synchronize([&] { view_.ShowStatus(kStatusConnectionLost); });
            platform::ReleaseSocketLayer();
            CloseCaptureFile(capture);
            std::fclose(portfolio);
            TThread::Synchronize([&] {
                view_.SetQuoteButtonEnabled(true);
                view_.LoadEnded(LoadOutcome::ConnectionLost);
            });
            return;
        }
        if (outcome == FetchOutcome::ShortPage) {
            // The short page released the socket layer; take it back so that start and
            // release stay paired and the next attempt can reach the site.
            StartSocketLayerOrExit();
            if (++shortPages < kShortPageAttempts) {
                platform::SleepMs(timing_.shortPageRetryWaitMs);
                continue;
            }
            page.length = 0;  // give up on this batch: its symbols get not-found rows
        }
        shortPages = 0;
        if (parse(batchIndex++, page.length)) {
            break;
        }
    }

    CloseCaptureFile(capture);
    std::fclose(portfolio);
    platform::ReleaseSocketLayer();

    int advancers = 0;
    int decliners = 0;
    int unchanged = 0;
    for (int row = 0; row < table_.RowsStored; ++row) {
        const float change = table_.PctChanges[row];
        if (change > 0) {
            ++advancers;
        } else if (change < 0) {
            ++decliners;
        } else {
            ++unchanged;
        }
    }
    TThread::Synchronize([&] {
        view_.ShowCounts(advancers, decliners, unchanged);
        view_.SetQuoteButtonEnabled(true);
    });
    TThread::Synchronize([&] {
        view_.ApplyAutomaticSort();
        view_.ShowStatus(kStatusDone);
        view_.SetGridRowCount(std::max(table_.RowsStored, 1));
    });
    TThread::Synchronize([&] { view_.LoadEnded(LoadOutcome::Completed); });
}

}  // namespace quote
