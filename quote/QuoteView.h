#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"
#include "quote/SourceReport.h"

// What the loaders and parsers need of the window, as small interfaces, so that quote/ needs no
// widgets: the main window implements them, and so does the headless listing. Every method is
// called on the window thread (the loaders reach them through Synchronize).
namespace quote {

enum class LoadOutcome {
    Completed,          // the list was done: counts, sort and "Done getting quotes"
    PortfolioUnopened,  // "File in use by another application."
    ConnectionLost,     // "Connection lost...Reload quotes"
};

// What every load needs of its tab.
class LoadView {
  public:
    virtual ~LoadView() = default;
    virtual void SetQuoteButtonEnabled(bool enabled) = 0;  // BtnQuote / BtnQuote1
    virtual void ClearRowStore() = 0;                      // DisplayQR / DisplayQR1 emptied
    virtual std::string PortfolioName() = 0;               // text of Portfolio / Portfolio1
    virtual void FocusPortfolio() = 0;
    virtual void ShowStatus(const char* text) = 0;  // simple text of StatusBar1 / StatusBar2
    virtual void SetGridRowCount(int rows) = 0;
    // Where the load's quotes came from, or why it reached no site; in the last step of every
    // load that got as far as the batches, before LoadEnded.
    virtual void ShowSource(const SourceReport& /*report*/) {}
    // What a completed load did not load of its list (the empty line that ended it, symbols past
    // the tab's limit), each note one sentence; empty when it loaded the whole list. Also in the
    // final status text, in brackets.
    virtual void ShowListNotes(const std::vector<std::string>& /*notes*/) {}
    // Last step of every load, after the button is enabled again.
    virtual void LoadEnded(LoadOutcome outcome) = 0;
};

class DelayedQuoteView : public LoadView {
  public:
    // Adds one grid row, appends the row text to DisplayQR in the colour, writes the six
    // slices into the grid's current row and moves the current row on.
    virtual void AddRowToViews(const QuoteRow& row, std::uint32_t colour) = 0;
    virtual void ShowCounts(int advancers, int decliners, int unchanged) = 0;
    virtual void ApplyAutomaticSort() = 0;  // the sort chosen by CheckBox1 / CheckBox2, if any
};

class RtQuoteView : public LoadView {
  public:
    // Adds one grid row, appends the row text to DisplayQR1 in the colour, writes the seven
    // slices (or, when notAvailable, the symbol and "     N/A") into the current row and moves
    // the current row on.
    virtual void AddRtRowToViews(const RtQuoteRow& row, std::uint32_t colour,
                                 bool notAvailable) = 0;
};

}  // namespace quote
