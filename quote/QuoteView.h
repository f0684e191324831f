#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"
#include "quote/SourceReport.h"

// What the loaders and parsers need of the window, as small interfaces, so that quote/ needs no
// widgets: the main window implements them, and so does the headless listing. Every method is
// called on the window thread (the loaders post their steps there), except the row methods the
// parsers call on the worker, whose rows the loader gathers and hands over a page at a time.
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
    // A row the parser made, in the row store's colour; the parser calls it for each row of a
    // page. The window's views take no row from the parser: they show the table's rows.
    virtual void AddRowToViews(const QuoteRow& /*row*/, std::uint32_t /*colour*/) {}
    // A page of a load reached the tab's table: rows first..first + count - 1 hold its row texts
    // and quotes. By default each row goes to AddRowToViews.
    virtual void ShowRows(const QuoteTable& table, int first, int count);
    virtual void ShowCounts(int advancers, int decliners, int unchanged) = 0;
    virtual void ApplyAutomaticSort() = 0;  // the sort chosen by CheckBox1 / CheckBox2, if any
};

class RtQuoteView : public LoadView {
  public:
    // A row the parser made, in the row store's colour, and whether the page gave no figures for
    // it (the grid then shows the symbol and "     N/A"); as AddRowToViews.
    virtual void AddRtRowToViews(const RtQuoteRow& /*row*/, std::uint32_t /*colour*/,
                                 bool /*notAvailable*/) {}
    // As DelayedQuoteView::ShowRows.
    virtual void ShowRows(const RtQuoteTable& table, int first, int count);
};

}  // namespace quote
