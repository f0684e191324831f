#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WorkerThread.h"
#include "quote/LoadController.h"
#include "quote/LoadnProcess.h"
#include "quote/LoadnProcessRt.h"
#include "support/TestSupport.h"
#include "tests/quote/RecordingViews.h"

// One load of either tab, run to its end with the recording views, for the fault, bad-input and
// concurrency tests.
namespace testsupport {

enum class Tab { Delayed, RealTime };

// The program's waits made short, so that a test load that must wait does not wait for long.
inline constexpr quote::ExchangeTiming kQuickTiming{2000, 2000, 100, 50};

inline const char* TabName(Tab tab) {
    return tab == Tab::Delayed ? "delayed" : "real-time";
}

// Everything a finished load left in its view.
struct LoadRecord {
    bool ended = false;  // LoadEnded was reached
    std::optional<quote::LoadOutcome> outcome;
    std::vector<std::string> rows;  // row texts in the order shown
    std::vector<std::string> statuses;
    std::vector<std::string> calls;
    bool buttonEnabled = false;  // state of "Get Quotes" at the end
    bool offWindowThread = false;
};

// A not-found row holds the words "symbol" and "not"; a symbol with a blank in it reads as two
// words on the delayed tab, which shifts the rest of the row ("I  BM  symbolnot  +found").
inline bool RowIsNotFound(const std::string& row) {
    const std::size_t symbol = row.find("symbol");
    return symbol != std::string::npos && row.find("not", symbol) != std::string::npos;
}

// A load in flight: the tables and views live here until the load has ended.
class TabLoad {
  public:
    TabLoad(Tab tab, const std::string& portfolio, const quote::QuoteServer& server,
            const quote::ExchangeTiming& timing)
        : tab_(tab) {
        if (tab == Tab::Delayed) {
            delayedView_.portfolioName = portfolio;
            controller_.Start(std::make_unique<quote::LoadnProcess>(*delayedTable_, delayedParser_,
                                                                    delayedView_, server, timing));
        } else {
            rtView_.portfolioName = portfolio;
            controller_.Start(std::make_unique<quote::LoadnProcessRt>(*rtTable_, rtParser_, rtView_,
                                                                      server, timing));
        }
    }

    // Joins the load's thread: at once after its end, else after asking it to stop.
    void Finish() {
        if (ended()) {
            controller_.Join();
        } else {
            controller_.StopAndJoin();
        }
    }

    bool ended() const {
        return tab_ == Tab::Delayed ? delayedView_.outcome.has_value()
                                    : rtView_.outcome.has_value();
    }

    // The delayed tab's table and view, for tests that run sorts beside the load.
    quote::QuoteTable& delayedTable() { return *delayedTable_; }
    const RecordingDelayedView& delayedView() const { return delayedView_; }

    LoadRecord record() const {
        LoadRecord record;
        if (tab_ == Tab::Delayed) {
            Fill(record, delayedView_);
            for (const auto& row : delayedView_.rows) {
                record.rows.push_back(row.text);
            }
        } else {
            Fill(record, rtView_);
            for (const auto& row : rtView_.rows) {
                record.rows.push_back(row.text);
            }
        }
        return record;
    }

  private:
    template <typename View>
    static void Fill(LoadRecord& record, const View& view) {
        record.ended = view.outcome.has_value();
        record.outcome = view.outcome;
        record.statuses = view.statuses;
        record.calls = view.calls;
        record.buttonEnabled = view.buttonEnabled;
        record.offWindowThread = view.offWindowThread;
    }

    Tab tab_;
    std::unique_ptr<quote::QuoteTable> delayedTable_ = std::make_unique<quote::QuoteTable>();
    quote::DelayedParserState delayedParser_;
    RecordingDelayedView delayedView_;
    std::unique_ptr<quote::RtQuoteTable> rtTable_ = std::make_unique<quote::RtQuoteTable>();
    quote::RtParserState rtParser_;
    RecordingRtView rtView_;
    quote::LoadController controller_;  // last: it joins the load before the views go
};

// Runs one load to its end (and its thread to its finish); `ended` stays false when it did not
// end within waitMs.
inline LoadRecord RunLoad(Tab tab, const std::string& portfolio, const quote::QuoteServer& server,
                          const quote::ExchangeTiming& timing, int waitMs = 60000) {
    TabLoad load(tab, portfolio, server, timing);
    WaitFor([&] { return load.ended(); }, waitMs);
    load.Finish();
    return load.record();
}

}  // namespace testsupport
