#pragma once

#include <QCoreApplication>
#include <QThread>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quote/QuoteTable.h"
#include "sort/SortAandR.h"

namespace sorttest {

// One quote as a test builds it: the id is written into the volume field of its row text, so
// that after a sort each row tells which quote it came from.
struct Quote {
    std::string symbol;
    float pctChange;
};

inline quote::QuoteRow MakeRow(const std::string& symbol, float pctChange, int id) {
    quote::QuoteRow row;
    std::memset(row.Text, ' ', quote::kQuoteRowLastColumn + 1);
    row.Text[quote::kQuoteRowSize - 1] = '\0';
    char percent[16];
    std::snprintf(percent, sizeof percent, "%+.2f%%", static_cast<double>(pctChange));
    char fields[96];
    const int length =
        std::snprintf(fields, sizeof fields, "%-8s%-7s%-6s%-14s%c%-8s %-10s%d", symbol.c_str(),
                      "4:01pm", "ET", "12.50", pctChange >= 0 ? '+' : '-', "0.10", percent, id);
    std::memcpy(row.Text, fields, static_cast<size_t>(length));
    return row;
}

inline int RowId(const quote::QuoteRow& row) {
    return std::atoi(row.Text + 55);
}

// Tables are large; keep them off the stack, zeroed as at program start.
inline std::unique_ptr<quote::QuoteTable> MakeTable(const std::vector<Quote>& quotes) {
    auto table = std::make_unique<quote::QuoteTable>();
    for (size_t i = 0; i < quotes.size(); ++i) {
        std::snprintf(table->Symbols[i], quote::kSlotSize, "%s", quotes[i].symbol.c_str());
        table->SymbolLengths[i] = static_cast<std::int32_t>(quotes[i].symbol.size());
        table->Rows[i] = MakeRow(quotes[i].symbol, quotes[i].pctChange, static_cast<int>(i));
        // The shortest text that reads back as the same float.
        char percent[32];
        const char* end = std::to_chars(percent, percent + sizeof percent, quotes[i].pctChange).ptr;
        table->Quotes[i].percentChange =
            std::isnan(quotes[i].pctChange)
                ? quote::Figure{"N/A", std::nullopt}
                : quote::Figure::Of(std::string(percent, static_cast<size_t>(end - percent)) + "%",
                                    true);
    }
    table->QuoteCount = static_cast<std::int32_t>(quotes.size());
    table->RowsStored = static_cast<std::int32_t>(quotes.size());
    return table;
}

// The percent change of row i as the test built it (NaN for none).
inline float PctOf(const quote::QuoteTable& table, int i) {
    const std::optional<quote::Decimal>& value = table.Quotes[i].percentChange.value;
    return value ? static_cast<float>(value->ToDouble()) : std::nanf("");
}

inline std::vector<std::string> SymbolsOf(const quote::QuoteTable& table, int rows) {
    std::vector<std::string> out;
    for (int i = 0; i < rows; ++i) {
        out.emplace_back(table.Symbols[i]);
    }
    return out;
}

// Records what a sort does to the window, and whether it ever did it off the window thread.
class RecordingView : public sort::SortedQuotesView {
  public:
    struct Line {
        std::string text;
        std::uint32_t colour;
    };

    bool loadRunning = false;
    bool offWindowThread = false;
    int clears = 0;
    int focuses = 0;
    int repaints = 0;
    int loadChecks = 0;
    std::vector<Line> lines;
    std::vector<std::pair<int, std::string>> gridWrites;  // grid row, row text written there

    void ClearRowStore() override {
        Note();
        ++clears;
        lines.clear();
    }
    void AppendRowLine(const quote::QuoteRow& row, std::uint32_t colour) override {
        Note();
        lines.push_back({row.Text, colour});
    }
    void WriteGridRow(int r, const quote::QuoteRow& row) override {
        Note();
        gridWrites.emplace_back(r, row.Text);
    }
    void RepaintGridNow() override {
        Note();
        ++repaints;
    }
    void FocusMainWindow() override {
        Note();
        ++focuses;
    }
    bool DelayedLoadRunning() override {
        Note();
        ++loadChecks;
        return loadRunning;
    }

  private:
    void Note() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            offWindowThread = true;
        }
    }
};

}  // namespace sorttest
