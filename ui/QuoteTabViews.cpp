#include "ui/QuoteTabViews.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <cstring>

#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

// Writes the slices of a row text into the cells of one grid row; a column without a slice keeps
// its text. A slice that runs past the end of the text is cut short; one that starts past it is
// empty.
template <size_t N>
void FillSlices(QuoteGrid::RowCells& cells, const char* text, int textCapacity,
                const quote::RowSlice (&slices)[N]) {
    const int length = static_cast<int>(strnlen(text, static_cast<size_t>(textCapacity)));
    for (const quote::RowSlice& slice : slices) {
        const int first = slice.first < length ? slice.first : length;
        const int end = slice.first + slice.length < length ? slice.first + slice.length : length;
        cells[static_cast<size_t>(slice.gridColumn)] =
            QString::fromLatin1(text + first, end - first);
    }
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
    QuoteGrid::RowCells cells = grid.CellsOf(grid.Row());
    FillSlices(cells, row.Text, quote::kQuoteRowSize, quote::kQt1Slices);
    grid.AddRow(cells);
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
    QuoteGrid::RowCells cells = grid.CellsOf(grid.Row());
    if (notAvailable) {
        // Only the symbol is worth showing when the page gave no figures.
        const quote::RowSlice symbol[] = {quote::kRt1Slices[0]};
        FillSlices(cells, row.Text, quote::kRtRowLength + 1, symbol);
        cells[1] = QString::fromLatin1(quote::kNotAvailableCell);
        for (size_t column = 2; column < cells.size(); ++column) {
            cells[column] = QString();
        }
    } else {
        FillSlices(cells, row.Text, quote::kRtRowLength + 1, quote::kRt1Slices);
    }
    grid.AddRow(cells);
}

void RtTabView::SetGridRowCount(int rows) {
    form_.RT1->SetRowCount(rows);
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
    QuoteGrid& grid = *form_.QT1;
    QuoteGrid::RowCells cells = grid.CellsOf(r);
    FillSlices(cells, row.Text, quote::kQuoteRowSize, quote::kQt1Slices);
    grid.SetRowCells(r, cells);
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
