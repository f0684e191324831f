#pragma once

#include <cstdint>
#include <string>

#include "quote/QuoteView.h"
#include "sort/SortAandR.h"

namespace ui {

class TFormQuote;

// What the delayed loader and its parser do to the "Quotes" tab of the window.
class DelayedTabView : public quote::DelayedQuoteView {
  public:
    explicit DelayedTabView(TFormQuote& form) : form_(form) {}

    void SetQuoteButtonEnabled(bool enabled) override;
    void ClearRowStore() override;
    std::string PortfolioName() override;
    void FocusPortfolio() override;
    void ShowStatus(const char* text) override;
    void ShowRows(const quote::QuoteTable& table, int first, int count) override;
    void ShowCounts(int advancers, int decliners, int unchanged) override;
    void ApplyAutomaticSort() override;
    void SetGridRowCount(int rows) override;
    void ShowSource(const quote::SourceReport& report) override;
    void LoadEnded(quote::LoadOutcome outcome) override;

  private:
    TFormQuote& form_;
};

// What the real-time loader and its parser do to the "RealTime" tab of the window.
class RtTabView : public quote::RtQuoteView {
  public:
    explicit RtTabView(TFormQuote& form) : form_(form) {}

    void SetQuoteButtonEnabled(bool enabled) override;
    void ClearRowStore() override;
    std::string PortfolioName() override;
    void FocusPortfolio() override;
    void ShowStatus(const char* text) override;
    void ShowRows(const quote::RtQuoteTable& table, int first, int count) override;
    void SetGridRowCount(int rows) override;
    void ShowSource(const quote::SourceReport& report) override;
    void LoadEnded(quote::LoadOutcome outcome) override;

  private:
    TFormQuote& form_;
};

// What the sorts rewrite: DisplayQR and the written columns of QT1.
class SortView : public sort::SortedQuotesView {
  public:
    explicit SortView(TFormQuote& form) : form_(form) {}

    void ClearRowStore() override;
    void AppendRowLine(const quote::QuoteRow& row, std::uint32_t colour) override;
    void WriteGridRow(int r, const quote::QuoteRow& row) override;
    void RepaintGridNow() override;
    void FocusMainWindow() override;
    bool DelayedLoadRunning() override;

  private:
    TFormQuote& form_;
    int lastWrittenRow_ = -1;
};

}  // namespace ui
