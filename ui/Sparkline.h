#pragma once

#include <QColor>
#include <QMetaType>
#include <QRectF>
#include <QStyledItemDelegate>

#include <cstdint>
#include <optional>
#include <vector>

#include "quote/DayPath.h"

class QPainter;

namespace ui {

// A day's path as a line the size of a table cell: the prices by the minute of the day, the
// previous close across it.
struct Sparkline {
    std::vector<int> minutes;          // New York minutes of the day, oldest first
    std::vector<std::int64_t> prices;  // hundredths of a cent, one a minute
    std::optional<std::int64_t> previousClose;

    static Sparkline Of(const quote::DayPath& path, std::optional<std::int64_t> previousClose);
    // The colour the line takes: rises when the last price is at or above the previous close (or
    // the first price, without one).
    bool Rises() const;
};

// Draws the line into rect (the trading session from 9:30am to 4:00pm across, wider when the
// points are), the previous close dashed in the reference colour.
void PaintSparkline(QPainter& painter, const QRectF& rect, const Sparkline& line,
                    const QColor& colour, const QColor& reference);

// Paints a table cell whose kSparklineRole holds a Sparkline, in its foreground colour; other
// cells as usual.
class SparklineDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    static constexpr int kSparklineRole = Qt::UserRole + 2;
    static constexpr int kWidth = 120;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace ui

Q_DECLARE_METATYPE(ui::Sparkline)
