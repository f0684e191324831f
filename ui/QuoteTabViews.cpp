#include "ui/QuoteTabViews.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <array>
#include <cstring>

#include "quote/QuoteTable.h"
#include "quote/RowLayout.h"
#include "quote/RtQuoteTable.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

// The cells of one row text: each its slice, grown to the last character of a figure that runs
// on past the slice (up to the slice's growsTo), and blank in the columns that the cell on
// its left shows only because it grew, so that no character shows twice. A slice that runs past
// the end of the text is cut short; one that starts past it is empty. The cells point into the
// row text, or into a copy of their own where a column is blanked.
template <size_t N>
class RowCells {
  public:
    RowCells(const char* text, int textCapacity, const quote::RowSlice (&slices)[N]) {
        const int length = static_cast<int>(strnlen(text, static_cast<size_t>(textCapacity)));
        int grownFrom = 0;  // the row columns the cell on the left shows only because it grew
        int grownTo = -1;
        for (size_t i = 0; i < N; ++i) {
            const quote::RowSlice& slice = slices[i];
            const int first = std::min(slice.first, length);
            const int sliceEnd = std::min(slice.first + slice.length, length);
            int end = sliceEnd;
            for (int column = sliceEnd; column <= slice.growsTo && column < length; ++column) {
                if (text[column] != ' ') {
                    end = column + 1;
                }
            }
            texts_[i] = {slice.gridColumn, text + first, end - first};
            const int blankFrom = std::max(first, grownFrom);
            const int blankTo = std::min(grownTo, end - 1);
            if (blankFrom <= blankTo) {
                char* copy = copies_[i].data();
                std::memcpy(copy, text + first, static_cast<size_t>(end - first));
                std::memset(copy + (blankFrom - first), ' ',
                            static_cast<size_t>(blankTo - blankFrom) + 1);
                texts_[i].text = copy;
            }
            grownFrom = sliceEnd;
            grownTo = end - 1;
        }
    }
    RowCells(const RowCells&) = delete;
    RowCells& operator=(const RowCells&) = delete;

    std::array<QuoteGrid::CellText, N>& Texts() { return texts_; }

  private:
    std::array<QuoteGrid::CellText, N> texts_{};
    std::array<std::array<char, quote::kRtRowLength + 1>, N> copies_;
};

}  // namespace

// ---- "Quotes" tab ----

void DelayedTabView::SetQuoteButtonEnabled(bool enabled) {
    form_.BtnQuote->setEnabled(enabled);
}

void DelayedTabView::ClearRowStore() {
    form_.DisplayQR.Clear();
}

std::string DelayedTabView::PortfolioName() {
    return form_.PortfolioPath(*form_.Portfolio);
}

void DelayedTabView::FocusPortfolio() {
    form_.Portfolio->setFocus();
}

void DelayedTabView::ShowStatus(const char* text) {
    form_.StatusBar1->showMessage(QString::fromLatin1(text));
}

void DelayedTabView::AddRowToViews(const quote::QuoteRow& row, std::uint32_t colour) {
    QuoteGrid& grid = *form_.QT1;
    form_.DisplayQR.AppendLine(row.Text, colour);
    RowCells cells(row.Text, quote::kQuoteRowSize, quote::kQt1Slices);
    grid.AddRow(cells.Texts());
}

void DelayedTabView::ShowCounts(int advancers, int decliners, int unchanged) {
    form_.Adv->setText(QString::number(advancers));
    form_.Decl->setText(QString::number(decliners));
    form_.NoChg->setText(QString::number(unchanged));
}

void DelayedTabView::ApplyAutomaticSort() {
    if (form_.CheckBox1->isChecked()) {
        sort::AutomaticSortBySymbol(form_.Session.QuoteTbl, *form_.sortView_);
    } else if (form_.CheckBox2->isChecked()) {
        sort::AutomaticSortByChange(form_.Session.QuoteTbl, *form_.sortView_);
    }
}

void DelayedTabView::SetGridRowCount(int rows) {
    form_.QT1->SetRowCount(rows);
}

void DelayedTabView::ShowSource(const quote::SourceReport& report) {
    form_.ShowLoadSource(report, false);
}

void DelayedTabView::LoadEnded(quote::LoadOutcome outcome) {
    // The rows came in one by one, each moving the grid on; the view ends at their top.
    if (outcome != quote::LoadOutcome::PortfolioUnopened) {
        form_.QT1->ShowFirstRow();
    }
    // The window learns of the end from its load controller; a completed load has its alerts
    // checked.
    if (outcome == quote::LoadOutcome::Completed) {
        form_.CheckAlertsAfterLoad(false);
        form_.HoldingsAfterLoad();
    }
}

// ---- "RealTime" tab ----

void RtTabView::SetQuoteButtonEnabled(bool enabled) {
    form_.BtnQuote1->setEnabled(enabled);
}

void RtTabView::ClearRowStore() {
    form_.DisplayQR1.Clear();
}

std::string RtTabView::PortfolioName() {
    return form_.PortfolioPath(*form_.Portfolio1);
}

void RtTabView::FocusPortfolio() {
    form_.Portfolio1->setFocus();
}

void RtTabView::ShowStatus(const char* text) {
    form_.StatusBar2->showMessage(QString::fromLatin1(text));
}

void RtTabView::AddRtRowToViews(const quote::RtQuoteRow& row, std::uint32_t colour,
                                bool notAvailable) {
    QuoteGrid& grid = *form_.RT1;
    form_.DisplayQR1.AppendLine(row.Text, colour);
    RowCells cells(row.Text, quote::kRtRowLength + 1, quote::kRt1Slices);
    std::array<QuoteGrid::CellText, QuoteGrid::kColumnCount>& texts = cells.Texts();
    if (notAvailable) {
        // Only the symbol is worth showing when the page gave no figures.
        texts[1] = {1, quote::kNotAvailableCell,
                    static_cast<int>(std::strlen(quote::kNotAvailableCell))};
        for (int column = 2; column < QuoteGrid::kColumnCount; ++column) {
            texts[static_cast<size_t>(column)] = {column, "", 0};
        }
    }
    grid.AddRow(texts);
}

void RtTabView::SetGridRowCount(int rows) {
    form_.RT1->SetRowCount(rows);
}

void RtTabView::ShowSource(const quote::SourceReport& report) {
    form_.ShowLoadSource(report, true);
}

void RtTabView::LoadEnded(quote::LoadOutcome outcome) {
    // As on the "Quotes" tab.
    if (outcome != quote::LoadOutcome::PortfolioUnopened) {
        form_.RT1->ShowFirstRow();
    }
    if (outcome == quote::LoadOutcome::Completed) {
        form_.CheckAlertsAfterLoad(true);
    }
}

// ---- Sorts ----

void SortView::ClearRowStore() {
    form_.DisplayQR.Clear();
}

void SortView::AppendRowLine(const quote::QuoteRow& row, std::uint32_t colour) {
    form_.DisplayQR.AppendLine(row.Text, colour);
}

void SortView::WriteGridRow(int r, const quote::QuoteRow& row) {
    RowCells cells(row.Text, quote::kQuoteRowSize, quote::kQt1Slices);
    form_.QT1->SetRowTexts(r, cells.Texts());
    lastWrittenRow_ = r;
}

// Only the row just written has changed since the last repaint, so only its strip is painted
// now, and nothing when it is scrolled out of sight: the grid still fills row by row, without
// painting every visible cell once per sorted row.
void SortView::RepaintGridNow() {
    QWidget* viewport = form_.QT1->viewport();
    if (lastWrittenRow_ < 0) {
        viewport->repaint();
        return;
    }
    const int top = form_.QT1->rowViewportPosition(lastWrittenRow_);
    const int height = form_.QT1->rowHeight(lastWrittenRow_);
    if (top + height <= 0 || top >= viewport->height()) {
        return;
    }
    viewport->repaint(0, top, viewport->width(), height);
}

// Activates the window only: the control that has the keyboard focus keeps it, so the arrow keys
// still move the grid's row after a sort.
void SortView::FocusMainWindow() {
    form_.activateWindow();
}

bool SortView::DelayedLoadRunning() {
    return form_.DelayedLoad.Running() || !form_.BtnQuote->isEnabled();
}

}  // namespace ui
