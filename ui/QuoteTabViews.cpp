#include "ui/QuoteTabViews.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "quote/QuoteTable.h"
#include "quote/RtQuoteTable.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

namespace ui {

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

// The grid and the row store are views of the table: a page costs them a count, and the grid's
// view catches up within a frame.
void DelayedTabView::ShowRows(const quote::QuoteTable&, int first, int count) {
    form_.DisplayQR.ShowLines(first + count);
    form_.QT1->AddRows(first, count);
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

void RtTabView::ShowRows(const quote::RtQuoteTable&, int first, int count) {
    form_.DisplayQR1.ShowLines(first + count);
    form_.RT1->AddRows(first, count);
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

void SortView::AppendRowLine(const quote::QuoteRow&, std::uint32_t) {
    form_.DisplayQR.ShowLines(form_.DisplayQR.LineCount() + 1);
}

void SortView::WriteGridRow(int r, const quote::QuoteRow&) {
    form_.QT1->RowsChanged(r, r);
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
