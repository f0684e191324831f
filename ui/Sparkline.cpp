#include "ui/Sparkline.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

#include "quote/Palette.h"
#include "ui/WindowLook.h"

namespace ui {

namespace {

constexpr int kSparklineOpenMinute = 9 * 60 + 30;
constexpr int kSparklineCloseMinute = 16 * 60;
constexpr qreal kSparklineMargin = 3;
constexpr qreal kSparklinePenWidth = 1.3;

}  // namespace

Sparkline Sparkline::Of(const quote::DayPath& path, std::optional<std::int64_t> previousClose) {
    Sparkline line;
    for (const quote::DayPoint& point : path.points) {
        line.minutes.push_back(point.minuteOfDay);
        line.prices.push_back(point.price);
    }
    line.previousClose = previousClose;
    return line;
}

bool Sparkline::Rises() const {
    if (prices.empty()) {
        return true;
    }
    return prices.back() >= previousClose.value_or(prices.front());
}

void PaintSparkline(QPainter& painter, const QRectF& rect, const Sparkline& line,
                    const QColor& colour, const QColor& reference) {
    if (line.prices.empty() || rect.width() < 2 || rect.height() < 2) {
        return;
    }
    auto [low, high] = std::minmax_element(line.prices.begin(), line.prices.end());
    std::int64_t bottom = *low;
    std::int64_t top = *high;
    if (line.previousClose) {
        bottom = std::min(bottom, *line.previousClose);
        top = std::max(top, *line.previousClose);
    }
    const int first = std::min(line.minutes.front(), kSparklineOpenMinute);
    const int last = std::max(line.minutes.back(), kSparklineCloseMinute);
    const auto x = [&](int minute) {
        return rect.left() + rect.width() * (minute - first) / std::max(1, last - first);
    };
    const auto y = [&](std::int64_t price) {
        // A flat day is drawn across the middle.
        if (top == bottom) {
            return rect.center().y();
        }
        return rect.bottom() - rect.height() * static_cast<qreal>(price - bottom) /
                                   static_cast<qreal>(top - bottom);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (line.previousClose) {
        QPen dashed(reference, 1, Qt::DashLine);
        painter.setPen(dashed);
        painter.drawLine(QPointF(rect.left(), y(*line.previousClose)),
                         QPointF(rect.right(), y(*line.previousClose)));
    }
    QPainterPath path(QPointF(x(line.minutes.front()), y(line.prices.front())));
    for (size_t i = 1; i < line.prices.size(); ++i) {
        path.lineTo(x(line.minutes[i]), y(line.prices[i]));
    }
    painter.setPen(QPen(colour, kSparklinePenWidth));
    painter.setBrush(Qt::NoBrush);
    if (line.prices.size() == 1) {
        painter.drawEllipse(path.currentPosition(), kSparklinePenWidth, kSparklinePenWidth);
    } else {
        painter.drawPath(path);
    }
    painter.restore();
}

void SparklineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QVariant held = index.data(kSparklineRole);
    if (!held.canConvert<Sparkline>()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
    PaintSparkline(
        *painter,
        QRectF(option.rect)
            .adjusted(kSparklineMargin, kSparklineMargin, -kSparklineMargin, -kSparklineMargin),
        held.value<Sparkline>(), colour.isValid() ? colour : option.palette.color(QPalette::Text),
        look::ColourOf(quote::kReferenceLineColour));
}

QSize SparklineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setWidth(std::max(size.width(), kWidth));
    return size;
}

}  // namespace ui
