// The painting of the quote grids' cells: row colours, the find mark, the colour of a
// quote's rise or fall, the italics of a stale row when that mark is on, and the ellipsis and
// tooltip of a text too wide for its cell.

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPushButton>

#include <utility>

#include "platform/Collation.h"
#include "quote/Quote.h"
#include "ui/CellFit.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"
#include "ui/WindowLook.h"

namespace ui {

namespace {

// Column c is (grid width - margin) * weight / divisor pixels wide.
constexpr int kQt1Weights[QuoteGrid::kColumnCount] = {60, 100, 90, 10, 94, 86, 124};
constexpr int kQt1WidthMargin = 15;
constexpr int kQt1WidthDivisor = 564;
constexpr int kRt1Weights[QuoteGrid::kColumnCount] = {50, 82, 68, 110, 110, 68, 68};
constexpr int kRt1WidthMargin = 10;
constexpr int kRt1WidthDivisor = 554;

constexpr int kCellTextPoints = 8;
constexpr int kQt1TextLeft = 4;
constexpr int kQt1TextTop = 0;
constexpr int kRt1TextLeft = 2;
constexpr int kRt1TextTop = -1;

template <size_t N>
void SetColumnWidths(QuoteGrid& grid, const int (&weights)[N], int margin, int divisor) {
    const int usable = grid.width() - margin;
    for (size_t column = 0; column < N; ++column) {
        grid.SetColumnWidthIfChanged(static_cast<int>(column), usable * weights[column] / divisor);
    }
}

bool RowIsStale(const TFormQuote& form, const QuoteGrid& grid, int row) {
    return form.MarksStaleQuotes() && grid.Stale(row);
}

const QPen& PenOf(const look::CellStyle& style, quote::Move move) {
    switch (move) {
        case quote::Move::Rise:
            return style.rise;
        case quote::Move::Fall:
            return style.fall;
        case quote::Move::Plain:
            break;
    }
    return style.plain;
}

// Draws the cell's text with its left edge textLeft pixels into the cell, clipped to the cell;
// a text too wide for the cell ends in an ellipsis.
void DrawCellText(QPainter& painter, const QRect& rect, int textLeft, int baseline,
                  const QString& text) {
    painter.setClipRect(rect);
    painter.drawText(QPoint(rect.left() + textLeft, baseline),
                     ShownCellText(painter.fontMetrics(), text, rect.width() - textLeft));
    painter.setClipping(false);
}

// The tooltip of a cell: its whole text when the cell cannot show all of it, else none.
QString CutCellTip(const QuoteGrid& grid, const QFont& font, int column, int row, const QRect& rect,
                   int textLeft) {
    const QString text = grid.Cell(column, row);
    if (CellTextFits(QFontMetrics(font, grid.viewport()), text, rect.width() - textLeft)) {
        return QString();
    }
    return text.trimmed();
}

}  // namespace

void TFormQuote::SetUpCellPainting() {
    cellStyle_ = std::make_unique<look::CellStyle>();
    cellStyle_->font = look::MonoFont();
    cellStyle_->font.setPointSize(kCellTextPoints);
    cellStyle_->ascent = QFontMetrics(cellStyle_->font).ascent();
    cellStyle_->staleFont = cellStyle_->font;
    cellStyle_->staleFont.setItalic(true);
    QT1->SetDrawCell([this](QPainter& painter, int column, int row, const QRect& rect) {
        QT1DrawCell(painter, column, row, rect);
    });
    RT1->SetDrawCell([this](QPainter& painter, int column, int row, const QRect& rect) {
        RT1DrawCell(painter, column, row, rect);
    });
    QT1->SetCellTip([this](int column, int row, const QRect& rect) {
        const QFont& font = RowIsStale(*this, *QT1, row) ? cellStyle_->staleFont : cellStyle_->font;
        return CutCellTip(*QT1, font, column, row, rect, kQt1TextLeft);
    });
    RT1->SetCellTip([this](int column, int row, const QRect& rect) {
        const QFont& font = RowIsStale(*this, *RT1, row) ? cellStyle_->staleFont : cellStyle_->font;
        return CutCellTip(*RT1, font, column, row, rect, kRt1TextLeft);
    });
}

void TFormQuote::SetRowShades(const quote::RowShades& rows) {
    cellStyle_->evenRow.setColor(look::ColourOf(rows.even));
    cellStyle_->oddRow.setColor(look::ColourOf(rows.odd));
    cellStyle_->foundRow.setColor(look::ColourOf(rows.found));
    cellStyle_->plain.setColor(look::ColourOf(rows.plain));
    for (QuoteGrid* grid : {QT1, RT1}) {
        QPalette palette = grid->palette();
        palette.setColor(QPalette::Base, look::ColourOf(rows.even));
        grid->setPalette(palette);
    }
}

void TFormQuote::SetCellColours(const QColor& rise, const QColor& fall) {
    cellStyle_->rise.setColor(rise);
    cellStyle_->fall.setColor(fall);
}

bool TFormQuote::FirstCellStartsWithSearchText() const {
    const QString search = Edit2->text();
    const QString cell = QT1->Cell(0, 0);
    if (cell.size() < search.size()) {
        return false;
    }
    return platform::CompareTextIgnoreCase(cell.left(search.size()).toStdString(),
                                           search.toStdString()) == 0;
}

void TFormQuote::QT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect) {
    const look::CellStyle& style = *cellStyle_;
    const QBrush* background = ARow % 2 != 0 ? &style.oddRow : &style.evenRow;
    // While a find runs, its row is marked; row 0 only when it really starts with the text.
    if (!Button2->isEnabled() && ARow == QT1->Row() &&
        (ARow != 0 || FirstCellStartsWithSearchText())) {
        background = &style.foundRow;
    }
    SetColumnWidths(*QT1, kQt1Weights, kQt1WidthMargin, kQt1WidthDivisor);

    painter.setFont(RowIsStale(*this, *QT1, ARow) ? style.staleFont : style.font);
    // A row that counts nowhere (not found, no percent change) is neither a rise nor a fall.
    painter.setPen(PenOf(style, QT1->MoveOf(ACol, ARow)));
    painter.fillRect(rect, *background);
    DrawCellText(painter, rect, kQt1TextLeft, rect.top() + kQt1TextTop + style.ascent,
                 QT1->Cell(ACol, ARow));
}

void TFormQuote::RT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect) {
    const look::CellStyle& style = *cellStyle_;
    const QBrush& background = ARow % 2 != 0 ? style.oddRow : style.evenRow;
    SetColumnWidths(*RT1, kRt1Weights, kRt1WidthMargin, kRt1WidthDivisor);

    // Only the two change columns take the colours of their directions.
    painter.setFont(RowIsStale(*this, *RT1, ARow) ? style.staleFont : style.font);
    painter.setPen(PenOf(style, RT1->MoveOf(ACol, ARow)));
    painter.fillRect(rect, background);
    DrawCellText(painter, rect, kRt1TextLeft, rect.top() + kRt1TextTop + style.ascent,
                 RT1->Cell(ACol, ARow));
}

}  // namespace ui
