#include "quote/LoadSteps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/MessageBox.h"
#include "platform/SocketLayer.h"
#include "quote/BatchSlots.h"
#include "quote/EntryLines.h"
#include "quote/PortfolioReader.h"
#include "quote/QuoteLog.h"
#include "quote/QuoteTexts.h"
#include "quote/RequestPath.h"

namespace quote {
namespace {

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

// Closes the files and ends the hold on the socket layer. A load that never received a page
// leaves no capture lines behind, so the capture file of the last load that did stays untouched.
void CloseFiles(LoadFiles& files) {
    files.socketLayer.Release();
    files.capture.reset();
    files.portfolio.reset();
    if (files.capturePending) {
        files.capturePending = false;
        std::remove(PendingCaptureName(files.captureName).c_str());
    }
}

// "Connection lost...Reload quotes", the files closed, the socket layer released, the end.
void EndAsConnectionLost(LoadWorker& worker, LoadView& view, LoadFiles& files,
                         const SourceReport* report = nullptr) {
    worker.PostToWindow([&view] { view.ShowStatus(kStatusConnectionLost); });
    CloseFiles(files);
    EndLoad(worker, view, LoadOutcome::ConnectionLost, {}, report);
}

// The box of a portfolio a load cannot open: the text the window has always shown, then which
// file it was and why, which the user can act on (a file chosen elsewhere, moved, unreadable).
std::string PortfolioUnopenedText(const std::string& name, const std::string& reason) {
    return std::string(kFileInUseText) + "\n\nThe portfolio " + name +
           " cannot be opened: " + reason + ".";
}

// A stopped load ends quietly: its owner is closing the window, which asks nothing more.
void EndAsStopped(LoadFiles& files) {
    CloseFiles(files);
}

// Both tables' opening steps: their symbol slots and counts have the same names.
template <typename Table>
platform::Status OpenLoadOf(LoadWorker& worker, LoadView& view, const char* captureSuffix,
                            const std::string& portfolioName, Table& table, Table& shownTable,
                            LoadFiles& files) {
    platform::Result<platform::File> portfolio = OpenPortfolio(portfolioName);
    if (!portfolio) {
        worker.PostToWindow([text = PortfolioUnopenedText(portfolioName, portfolio.error())] {
            platform::ShowMessage(kErrorCaption, text);
        });
        EndLoad(worker, view, LoadOutcome::PortfolioUnopened);
        return platform::Status::Fail(portfolio.error());
    }
    files.portfolio = std::move(portfolio.value());
    worker.PostToWindow([&view] { view.FocusPortfolio(); });

    files.captureName = CaptureFileName(portfolioName, captureSuffix);
    files.capture = CreateCaptureFile(PendingCaptureName(files.captureName));
    files.capturePending = true;
    // The POSIX layer always starts; a failed start would end the load as a lost connection.
    files.socketLayer = platform::SocketLayerLease::Start();
    if (!files.socketLayer.Held()) {
        EndAsConnectionLost(worker, view, files);
        return platform::Status::Fail("the socket layer did not start");
    }

    std::memset(table.Symbols, 0, sizeof table.Symbols);
    std::memset(table.SymbolLengths, 0, sizeof table.SymbolLengths);
    files.list = ReadPortfolioList(files.portfolio.get(), table.Symbols, table.SymbolLengths);
    table.QuoteCount = files.list.lines;
    table.RowsStored = 0;
    // The tab's own table takes the list as read and lets the rows of the last load go.
    struct Slots {
        char symbols[kTableCapacity][kSlotSize];
        std::int32_t lengths[kTableCapacity];
    };
    auto slots = std::make_shared<Slots>();
    std::memcpy(slots->symbols, table.Symbols, sizeof slots->symbols);
    std::memcpy(slots->lengths, table.SymbolLengths, sizeof slots->lengths);
    // Room for the quotes of every row the load can show, so that they are not moved as they come.
    static constexpr int kShownRows =
        std::is_same_v<Table, QuoteTable> ? kRequestedSlots : kRtRowCapacity;
    worker.PostToWindow([&shownTable, slots, lines = table.QuoteCount] {
        std::memcpy(shownTable.Symbols, slots->symbols, sizeof slots->symbols);
        std::memcpy(shownTable.SymbolLengths, slots->lengths, sizeof slots->lengths);
        shownTable.QuoteCount = lines;
        shownTable.RowsStored = 0;
        shownTable.Quotes.Reserve(std::clamp(lines, 0, kShownRows));
    });
    return platform::Succeeded();
}

}  // namespace

platform::Status OpenLoad(LoadWorker& worker, LoadView& view, const char* captureSuffix,
                          const std::string& portfolioName, QuoteTable& table,
                          QuoteTable& shownTable, LoadFiles& files) {
    return OpenLoadOf(worker, view, captureSuffix, portfolioName, table, shownTable, files);
}

platform::Status OpenLoad(LoadWorker& worker, LoadView& view, const char* captureSuffix,
                          const std::string& portfolioName, RtQuoteTable& table,
                          RtQuoteTable& shownTable, LoadFiles& files) {
    return OpenLoadOf(worker, view, captureSuffix, portfolioName, table, shownTable, files);
}

std::vector<std::string> ListNotes(std::vector<std::string> notes) {
    std::erase_if(notes, [](const std::string& note) { return note.empty(); });
    return notes;
}

std::string DoneText(const std::vector<std::string>& notes) {
    std::string text = kStatusDone;
    for (size_t i = 0; i < notes.size(); ++i) {
        text += i == 0 ? " (" : "; ";
        text += notes[i];
    }
    return notes.empty() ? text : text + ")";
}

void EndLoad(LoadWorker& worker, LoadView& view, LoadOutcome outcome, std::function<void()> finish,
             const SourceReport* report) {
    std::optional<SourceReport> shown;
    if (report != nullptr) {
        shown = *report;
    }
    // The owner joins the worker only once this step has run, or after a stop that drops it.
    worker.PostToWindow(
        [&worker, &view, outcome, finish = std::move(finish), shown = std::move(shown)] {
            view.SetQuoteButtonEnabled(true);
            worker.EndWindowSteps();
            if (finish) {
                finish();
            }
            if (shown) {
                view.ShowSource(*shown);
            }
            view.LoadEnded(outcome);
        });
}

namespace {

template <typename Table>
int QuotedRowsOf(const Table& table) {
    int quoted = 0;
    for (int row = 0; row < table.RowsStored && row < kTableCapacity; ++row) {
        quoted += table.Quotes[row].state == Quote::State::Found ? 1 : 0;
    }
    return quoted;
}

}  // namespace

int QuotedRows(const QuoteTable& table) {
    return QuotedRowsOf(table);
}

int QuotedRows(const RtQuoteTable& table) {
    return QuotedRowsOf(table);
}

bool RunBatches(LoadWorker& worker, LoadView& view, const BatchPlan& plan,
                const QuoteServer& server, const ExchangeTiming& timing, PageBuffer& page,
                LoadFiles& files, const ParseBatch& parse, SourceReport& report) {
    const platform::StopSignal& stop = worker.Stop();
    report.site = server.host + ":" + std::to_string(server.port);
    // The first request's send is followed by "Getting quotes..."; later sends by nothing.
    const std::function<void()> onFirstSend = [&] {
        worker.PostToWindow([&view] { view.ShowStatus(kStatusGettingQuotes); });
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
    int lookupFailures = 0;  // of the first batch
    platform::SocketAddress address;
    bool resolved = false;
    // The next batch's exchange, opened before this page is parsed: the site writes its answer
    // while the worker parses. Everything else keeps its order; only the request goes out sooner.
    PageExchange next;
    RequestPath nextRequest;
    nextRequest.path.reserve(kRequestBufferSize);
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
            // The capture file is reopened between the release and the new start.
            files.socketLayer.Release();
            ReopenCaptureFile(files.capture, files.capturePending
                                                 ? PendingCaptureName(files.captureName)
                                                 : files.captureName);
            if (!files.socketLayer.Renew()) {
                EndAsConnectionLost(worker, view, files);
                return false;
            }
        }

        BuildRequestPath(plan.symbols, batchIndex, plan.pathSuffix, request);
        // The status of a batch is set once, not once for every slot looked at.
        if (request.slotsLookedAt > 0) {
            worker.PostToWindow([&view] { view.ShowStatus(kStatusGettingQuotes); });
        }
        if (request.path.empty()) {
            break;
        }

        askedForPage = true;
        // The host is looked up once a load, and again after a look-up that failed or while the
        // socket layer is released (which fails it, as every socket call).
        if (!resolved || platform::SocketLayerStartCount() == 0) {
            resolved = ResolveHost(server.host, server.port, address);
        }
        if (!resolved) {
            if (batchIndex == 0 && ++lookupFailures < kShortPageAttempts) {
                stop.Sleep(timing.shortPageRetryWaitMs);
                continue;
            }
            if (batchIndex == 0) {
                // No attempt of the first batch found the host: a mistyped host, or no name
                // service. That is a site out of reach, not a list of unknown symbols.
                report.unreachable = HostLookupFailedText(server.host);
                EndAsConnectionLost(worker, view, files, &report);
                return false;
            }
            if (parse(batchIndex++, 0, nullptr)) {
                break;
            }
            continue;
        }
        if (batchIndex == 0) {
            worker.PostToWindow([&view] { view.ShowStatus(kStatusConnecting); });
        }

        if (!next.IsOpen()) {
            next.Open(address, hostLine, request.path);
        }
        const FetchOutcome outcome =
            next.Finish(page, timing, batchIndex == 0 ? onFirstSend : onLaterSends, &stop);
        if (stop.Raised()) {
            EndAsStopped(files);
            return false;
        }
        if (outcome == FetchOutcome::FailedConnection) {
            if (batchIndex == 0) {
                report.unreachable = NothingListeningText(report.site);
            }
            EndAsConnectionLost(worker, view, files, &report);
            return false;
        }
        if (page.received > 0) {
            KeepCapture(files);
        }
        if (outcome == FetchOutcome::ShortPage) {
            // A short page restarts the socket layer before the next attempt.
            if (!files.socketLayer.Renew()) {
                EndAsConnectionLost(worker, view, files);
                return false;
            }
            ++shortPages;
            if (page.received == 0) {
                ++emptyPages;
            }
            if (shortPages < kShortPageAttempts) {
                stop.Sleep(timing.shortPageRetryWaitMs);
                continue;
            }
            if (emptyPages == shortPages) {
                // Not one byte in any attempt: the site is gone, not short of quotes.
                if (batchIndex == 0) {
                    report.unreachable = SiteSilentText(report.site);
                }
                EndAsConnectionLost(worker, view, files, &report);
                return false;
            }
            page.length = 0;  // give up on this batch: its symbols get not-found rows
        }
        SourceStatement statement;
        if (page.length > 0) {
            // Read before the parser, which lower-cases the page's head in place.
            statement = ReadSourceStatement(page.bytes, page.length);
            AddPageStatement(report, statement);
        }
        // The next request goes out now unless something must come between this page's parse
        // and it: the end of the list, a restart of the socket layer, a host to look up again.
        const int following = batchIndex + 1;
        if (following < plan.maxBatches && !BatchEndsList(plan.symbols, batchIndex) &&
            !(plan.scheduledRestarts && IsScheduledRestart(following)) &&
            platform::SocketLayerStartCount() > 0 && !stop.Raised()) {
            BuildRequestPath(plan.symbols, following, plan.pathSuffix, nextRequest);
            if (!nextRequest.path.empty()) {
                next.Open(address, hostLine, nextRequest.path);
            }
        }
        if (parse(batchIndex++, page.length, page.length > 0 ? &statement : nullptr)) {
            break;
        }
    }

    // A list that needed no page at all (an empty portfolio) is done: its capture file is empty.
    if (!askedForPage) {
        KeepCapture(files);
    }
    CloseFiles(files);
    return true;
}

}  // namespace quote
