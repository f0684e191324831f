#pragma once

#include <QCoreApplication>
#include <QThread>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quote/QuoteTable.h"
#include "quote/QuoteView.h"
#include "quote/RtQuoteTable.h"

// Views that record every call a loader or parser makes, in order, for tests without a window.
// Each call is logged in `calls` as its name followed by its arguments (for example
// "ShowStatus Getting quotes..." or "SetGridRowCount 12"); the rows added are kept whole, with
// their colour and the grid cells they would show. A call that arrives on any thread other than
// the application's sets `offWindowThread`.
namespace testsupport {

namespace detail {
inline bool OnApplicationThread() {
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}
inline std::string Slice(const char* text, int first, int length) {
    std::string whole(text);
    if (first >= static_cast<int>(whole.size())) {
        return {};
    }
    return whole.substr(first, length);
}
inline const char* OutcomeName(quote::LoadOutcome outcome) {
    switch (outcome) {
        case quote::LoadOutcome::Completed:
            return "Completed";
        case quote::LoadOutcome::PortfolioUnopened:
            return "PortfolioUnopened";
        case quote::LoadOutcome::ConnectionLost:
            return "ConnectionLost";
    }
    return "?";
}
}  // namespace detail

class RecordingDelayedView : public quote::DelayedQuoteView {
  public:
    struct Row {
        std::string text;  // the whole row text up to its terminator
        std::uint32_t colour;
        std::array<std::string, 7> cells;  // grid cells; column 3 stays empty
    };

    std::string portfolioName = "input.txt";  // what PortfolioName() answers

    std::vector<std::string> calls;
    std::vector<Row> rows;
    std::vector<std::string> statuses;
    bool buttonEnabled = true;
    int rowStoreClears = 0;
    std::optional<std::array<int, 3>> counts;  // advancers, decliners, unchanged
    int automaticSorts = 0;
    std::optional<int> gridRowCount;
    std::optional<quote::LoadOutcome> outcome;
    std::optional<quote::SourceReport> source;  // what the last step said of the source
    bool offWindowThread = false;
    std::function<void()> onStatus;  // runs after each status text, on the window thread

    void SetQuoteButtonEnabled(bool enabled) override {
        Note(enabled ? "SetQuoteButtonEnabled 1" : "SetQuoteButtonEnabled 0");
        buttonEnabled = enabled;
    }
    void ClearRowStore() override {
        Note("ClearRowStore");
        ++rowStoreClears;
    }
    std::string PortfolioName() override {
        Note("PortfolioName");
        return portfolioName;
    }
    void FocusPortfolio() override { Note("FocusPortfolio"); }
    void ShowStatus(const char* text) override {
        Note(std::string("ShowStatus ") + text);
        statuses.emplace_back(text);
        if (onStatus) {
            onStatus();
        }
    }
    void AddRowToViews(const quote::QuoteRow& row, std::uint32_t colour) override {
        Note("AddRowToViews");
        Row recorded{std::string(row.Text), colour, {}};
        for (const auto& slice : quote::kQt1Slices) {
            recorded.cells[slice.gridColumn] = detail::Slice(row.Text, slice.first, slice.length);
        }
        rows.push_back(std::move(recorded));
    }
    void ShowCounts(int advancers, int decliners, int unchanged) override {
        Note("ShowCounts " + std::to_string(advancers) + " " + std::to_string(decliners) + " " +
             std::to_string(unchanged));
        counts = std::array<int, 3>{advancers, decliners, unchanged};
    }
    void ApplyAutomaticSort() override {
        Note("ApplyAutomaticSort");
        ++automaticSorts;
    }
    void SetGridRowCount(int rowCount) override {
        Note("SetGridRowCount " + std::to_string(rowCount));
        gridRowCount = rowCount;
    }
    // Kept out of `calls`: the order tests follow the Parts' steps, which know no source.
    void ShowSource(const quote::SourceReport& report) override { source = report; }
    void LoadEnded(quote::LoadOutcome ended) override {
        Note(std::string("LoadEnded ") + detail::OutcomeName(ended));
        outcome = ended;
    }

  private:
    void Note(std::string call) {
        if (!detail::OnApplicationThread()) {
            offWindowThread = true;
        }
        calls.push_back(std::move(call));
    }
};

class RecordingRtView : public quote::RtQuoteView {
  public:
    struct Row {
        std::string text;  // the whole row text up to its terminator
        std::uint32_t colour;
        bool notAvailable;
        std::array<std::string, 7> cells;  // as the grid shows them (not-available form included)
    };

    std::string portfolioName = "input.txt";

    std::vector<std::string> calls;
    std::vector<Row> rows;
    std::vector<std::string> statuses;
    bool buttonEnabled = true;
    int rowStoreClears = 0;
    std::optional<int> gridRowCount;
    std::optional<quote::LoadOutcome> outcome;
    std::optional<quote::SourceReport> source;  // what the last step said of the source
    bool offWindowThread = false;

    void SetQuoteButtonEnabled(bool enabled) override {
        Note(enabled ? "SetQuoteButtonEnabled 1" : "SetQuoteButtonEnabled 0");
        buttonEnabled = enabled;
    }
    void ClearRowStore() override {
        Note("ClearRowStore");
        ++rowStoreClears;
    }
    std::string PortfolioName() override {
        Note("PortfolioName");
        return portfolioName;
    }
    void FocusPortfolio() override { Note("FocusPortfolio"); }
    void ShowStatus(const char* text) override {
        Note(std::string("ShowStatus ") + text);
        statuses.emplace_back(text);
    }
    void AddRtRowToViews(const quote::RtQuoteRow& row, std::uint32_t colour,
                         bool notAvailable) override {
        Note(notAvailable ? "AddRtRowToViews N/A" : "AddRtRowToViews");
        Row recorded{std::string(row.Text), colour, notAvailable, {}};
        for (const auto& slice : quote::kRt1Slices) {
            recorded.cells[slice.gridColumn] = detail::Slice(row.Text, slice.first, slice.length);
        }
        if (notAvailable) {
            recorded.cells[1] = quote::kNotAvailableCell;
            for (int column = 2; column < 7; ++column) {
                recorded.cells[column].clear();
            }
        }
        rows.push_back(std::move(recorded));
    }
    void SetGridRowCount(int rowCount) override {
        Note("SetGridRowCount " + std::to_string(rowCount));
        gridRowCount = rowCount;
    }
    // Kept out of `calls`: the order tests follow the Parts' steps, which know no source.
    void ShowSource(const quote::SourceReport& report) override { source = report; }
    void LoadEnded(quote::LoadOutcome ended) override {
        Note(std::string("LoadEnded ") + detail::OutcomeName(ended));
        outcome = ended;
    }

  private:
    void Note(std::string call) {
        if (!detail::OnApplicationThread()) {
            offWindowThread = true;
        }
        calls.push_back(std::move(call));
    }
};

// The status texts a view saw, with consecutive repeats counted once.
inline std::vector<std::string> StatusRuns(const std::vector<std::string>& statuses) {
    std::vector<std::string> runs;
    for (const std::string& status : statuses) {
        if (runs.empty() || runs.back() != status) {
            runs.push_back(status);
        }
    }
    return runs;
}

}  // namespace testsupport
