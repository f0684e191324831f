#include "quote/LoadnProcessRt.h"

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

using platform::TThread;

void StartSocketLayerOrExit() {
    if (!platform::StartSocketLayer()) {
        // Nothing can be fetched without it; the program ends quietly.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

}  // namespace

LoadnProcessRt::LoadnProcessRt(RtQuoteTable& table, RtParserState& parser, RtQuoteView& view,
                               QuoteServer server, ExchangeTiming timing)
    : table_(table), parser_(parser), view_(view), server_(std::move(server)), timing_(timing) {}

void LoadnProcessRt::Execute() {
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

    const std::string captureName = CaptureFileName(portfolioName, kRtCaptureSuffix);
    std::FILE* capture = CreateCaptureFile(captureName);
    StartSocketLayerOrExit();

    TThread::Synchronize([&] { table_.RowsStored = 0; });
    for (int slot = 0; slot < kRequestedSlots; ++slot) {
        table_.Symbols[slot][0] = '\0';
    }
    table_.QuoteCount = ReadPortfolioLines(portfolio, table_.Symbols, table_.SymbolLengths);
    RowsFilled = 0;

    // Parses and shows one page (or an empty one) on the window thread; true when the list is
    // exhausted.
    const auto parse = [&](int batchIndex, int length) {
        bool exhausted = false;
        TThread::Synchronize([&] {
            exhausted = ParseRtQuotePage(parser_, page.bytes, length, batchIndex, table_,
                                         RowsFilled, capture, view_);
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
    while (batchIndex < kRtMaxBatches) {
        page.length = 0;
        BuildRequestPath(table_.Symbols, batchIndex, kRtPathSuffix, request);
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

    TThread::Synchronize([&] { view_.SetQuoteButtonEnabled(true); });
    TThread::Synchronize([&] {
        view_.ShowStatus(kStatusDone);
        view_.SetGridRowCount(std::max(table_.RowsStored, 1));
    });
    TThread::Synchronize([&] { view_.LoadEnded(LoadOutcome::Completed); });
}

}  // namespace quote
