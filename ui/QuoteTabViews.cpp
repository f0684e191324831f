#include "ui/QuoteTabViews.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <array>
#include <cstring>

#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

// The cell texts of the slices of a row text. A slice that runs past the end of the text is cut
// short; one that starts past it is empty.
template <size_t N>
std::array<QuoteGrid::CellText, N> SliceTexts(const char* text, int textCapacity,
                                              const quote::RowSlice (&slices)[N]) {
    const int length = static_cast<int>(strnlen(text, static_cast<size_t>(textCapacity)));
    std::array<QuoteGrid::CellText, N> texts{};
    for (size_t i = 0; i < N; ++i) {
        const quote::RowSlice& slice = slices[i];
        const int first = slice.first < length ? slice.first : length;
        const int end = slice.first + slice.length < length ? slice.first + slice.length : length;
        texts[i] = {slice.gridColumn, text + first, end - first};
    }
    return texts;
}

std::string FileName(const QLineEdit& box) {
    return QFile::encodeName(box.text()).toStdString();
}

}  // namespace

// ---- "Quotes" tab ----

void DelayedTabView::SetQuoteButtonEnabled(bool enabled) {
    form_.BtnQuote->setEnabled(enabled);
}

void DelayedTabView::ClearRowStore() {
    form_.DisplayQR.Clear();
}

std::string DelayedTabView::PortfolioName() {
    return FileName(*form_.Portfolio);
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
    grid.AddRow(SliceTexts(row.Text, quote::kQuoteRowSize, quote::kQt1Slices));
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
    // The window learns of the end from its load controller; a completed load has its alerts
    // checked.
    if (outcome == quote::LoadOutcome::Completed) {
        form_.CheckAlertsAfterLoad(false);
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
    return FileName(*form_.Portfolio1);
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
    std::array<QuoteGrid::CellText, QuoteGrid::kColumnCount> texts =
        SliceTexts(row.Text, quote::kRtRowLength + 1, quote::kRt1Slices);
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
    form_.QT1->SetRowTexts(r, SliceTexts(row.Text, quote::kQuoteRowSize, quote::kQt1Slices));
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
