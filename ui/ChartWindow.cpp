#include "ui/ChartWindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "quote/ExactMoney.h"
#include "quote/Palette.h"
#include "ui/DayPathWatch.h"
#include "ui/WindowLook.h"

namespace ui {

namespace {

constexpr int kChartWindowWidth = 760;
constexpr int kChartWindowHeight = 600;
constexpr int kChartYearMinHeight = 240;
constexpr int kChartDayMinHeight = 160;
constexpr int kChartLabelGap = 6;
constexpr int kChartTickLength = 4;
constexpr int kChartPriceTicks = 5;
constexpr double kChartVolumeShare = 0.22;  // of the year's drawing, below the prices
constexpr qreal kChartLineWidth = 1.6;
constexpr qreal kChartWidestBar = 8;  // a chart of a few days has bars, not blocks
constexpr int kChartSessionOpen = 9 * 60 + 30;
constexpr int kChartSessionClose = 16 * 60;
constexpr int kChartMinutesPerHour = 60;
constexpr char kChartLoadingText[] = "Fetching from the quote site...";

QString ChartText(const std::string& text) {
    return QString::fromStdString(text);
}

QString ChartPrice(std::int64_t units) {
    return ChartText(quote::FormatPrice(units));
}

QColor ChartColour(const quote::RgbColour& colour) {
    return look::ColourOf(colour);
}

// Where prices fall in a band of the drawing, with room above and below.
struct ChartScale {
    std::int64_t low = 0;
    std::int64_t high = 0;
    QRectF band;

    qreal y(std::int64_t price) const {
        if (high == low) {
            return band.center().y();
        }
        return band.bottom() -
               band.height() * static_cast<qreal>(price - low) / static_cast<qreal>(high - low);
    }
};

ChartScale ChartScaleOf(std::int64_t low, std::int64_t high, const QRectF& band) {
    const std::int64_t room = std::max<std::int64_t>((high - low) / 20, 1);
    return {low - room, high + room, band};
}

// A step between price labels of 1, 2, 2.5 or 5 times a power of ten, about `ticks` of them
// over the range, never under a cent.
std::int64_t NiceChartStep(std::int64_t range, int ticks) {
    const double raw = std::max(1.0, static_cast<double>(range) / ticks);
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (;;) {
        for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
            const double step = factor * power;
            if (step >= raw) {
                return std::max<std::int64_t>(std::llround(step), quote::kMoneyScale / 100);
            }
        }
        power *= 10;
    }
}

// Price labels at the right of the drawing at whole steps, and light lines across it.
void DrawChartPriceAxis(QPainter& painter, const ChartScale& scale, const QRectF& plot) {
    const QFontMetrics metrics(painter.font());
    const std::int64_t step = NiceChartStep(scale.high - scale.low, kChartPriceTicks);
    const std::int64_t first = (scale.low + step - 1) / step * step;
    for (std::int64_t price = first; price <= scale.high; price += step) {
        const qreal y = scale.y(price);
        painter.setPen(QPen(ChartColour(quote::kOddRowColour), 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(QPen(ChartColour(quote::kPlainColour)));
        painter.drawText(QPointF(plot.right() + kChartLabelGap, y + metrics.ascent() / 2.0 - 1),
                         ChartText(quote::FormatMoney(price, {true})));
    }
}

void DrawChartDashed(QPainter& painter, qreal y, const QRectF& plot, const QString& label) {
    painter.setPen(QPen(ChartColour(quote::kReferenceLineColour), 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    if (!label.isEmpty()) {
        painter.drawText(QPointF(plot.left() + kChartLabelGap, y - kChartLabelGap / 2.0), label);
    }
}

void DrawChartFailure(QPainter& painter, const QRect& area, const QString& text) {
    painter.setPen(QPen(ChartColour(quote::kPlainColour)));
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
}

// The room the labels at the right need.
int ChartLabelRoom(const QFontMetrics& metrics, std::int64_t high) {
    return metrics.horizontalAdvance(ChartPrice(high) + QStringLiteral("00")) + kChartLabelGap;
}

}  // namespace

// ---- YearChartView ----

YearChartView::YearChartView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(kChartYearMinHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, ChartColour(quote::kEvenRowColour));
    setPalette(white);
}

void YearChartView::SetChart(std::optional<quote::YearChart> chart, const QString& failure) {
    chart_ = std::move(chart);
    failure_ = failure;
    update();
}

void YearChartView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (!chart_ || chart_->days.empty()) {
        DrawChartFailure(painter, rect(), failure_);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    const std::vector<quote::ChartDay>& days = chart_->days;
    std::int64_t low = days.front().close;
    std::int64_t high = low;
    std::int64_t mostVolume = 1;
    for (const quote::ChartDay& day : days) {
        low = std::min(low, day.close);
        high = std::max(high, day.close);
        mostVolume = std::max(mostVolume, day.volume);
    }
    if (chart_->previousClose) {
        low = std::min(low, *chart_->previousClose);
        high = std::max(high, *chart_->previousClose);
    }
    const QFontMetrics metrics(painter.font());
    const QRectF plot(kChartLabelGap, metrics.height(),
                      width() - 2 * kChartLabelGap - ChartLabelRoom(metrics, high),
                      height() - 3 * metrics.height());
    const qreal priceBottom = plot.top() + plot.height() * (1 - kChartVolumeShare);
    const ChartScale scale = ChartScaleOf(
        low, high, QRectF(plot.left(), plot.top(), plot.width(), priceBottom - plot.top()));
    DrawChartPriceAxis(painter, scale, plot);
    const qreal step = plot.width() / static_cast<qreal>(std::max<size_t>(days.size() - 1, 1));
    const auto x = [&](size_t i) { return plot.left() + step * static_cast<qreal>(i); };

    // Volume bars below the prices, the months under them.
    const qreal barWidth = std::clamp<qreal>(step * 0.7, 1, kChartWidestBar);
    const qreal volumeTop = priceBottom + metrics.height() / 2.0;
    for (size_t i = 0; i < days.size(); ++i) {
        const qreal barHeight = (plot.bottom() - volumeTop) * static_cast<qreal>(days[i].volume) /
                                static_cast<qreal>(mostVolume);
        // The first and the last day's bars end at the plot's edges, clear of the labels.
        painter.fillRect(QRectF(x(i) - barWidth / 2, plot.bottom() - barHeight, barWidth, barHeight)
                             .intersected(plot),
                         ChartColour(quote::kVolumeBarColour));
    }
    painter.setPen(QPen(ChartColour(quote::kPlainColour)));
    QString lastMonth;
    qreal lastLabelEnd = -1;
    for (size_t i = 0; i < days.size(); ++i) {
        // "Tue Dec 16 2025": the month is the second word.
        const QString month = ChartText(days[i].date).section(QLatin1Char(' '), 1, 1);
        if (month == lastMonth) {
            continue;
        }
        lastMonth = month;
        const qreal at = x(i);
        painter.drawLine(QPointF(at, plot.bottom()), QPointF(at, plot.bottom() + kChartTickLength));
        if (at > lastLabelEnd) {
            painter.drawText(QPointF(at + 2, plot.bottom() + metrics.height()), month);
            lastLabelEnd = at + 2 + metrics.horizontalAdvance(month) + kChartLabelGap;
        }
    }
    if (chart_->previousClose) {
        DrawChartDashed(
            painter, scale.y(*chart_->previousClose), plot,
            QStringLiteral("previous close %1").arg(ChartPrice(*chart_->previousClose)));
    }
    QPainterPath line(QPointF(x(0), scale.y(days.front().close)));
    for (size_t i = 1; i < days.size(); ++i) {
        line.lineTo(x(i), scale.y(days[i].close));
    }
    painter.setPen(QPen(ChartColour(quote::kYearLineColour), kChartLineWidth));
    painter.drawPath(line);
    painter.setPen(QPen(ChartColour(quote::kPlainColour)));
    painter.drawText(
        QPointF(plot.left(), metrics.ascent()),
        QStringLiteral("%1 to %2").arg(ChartText(days.front().date), ChartText(days.back().date)));
}

// ---- DayChartView ----

DayChartView::DayChartView(QWidget* parent)
    : QWidget(parent),
      rise_(ChartColour(quote::kStandardPalette.rise.rgb)),
      fall_(ChartColour(quote::kStandardPalette.fall.rgb)) {
    setMinimumHeight(kChartDayMinHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, ChartColour(quote::kEvenRowColour));
    setPalette(white);
}

void DayChartView::SetDay(std::optional<Sparkline> line, const QString& failure) {
    line_ = std::move(line);
    failure_ = failure;
    update();
}

void DayChartView::SetColours(const QColor& rise, const QColor& fall) {
    rise_ = rise;
    fall_ = fall;
    update();
}

void DayChartView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (!line_ || line_->prices.empty()) {
        DrawChartFailure(painter, rect(), failure_);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto [lowest, highest] = std::minmax_element(line_->prices.begin(), line_->prices.end());
    std::int64_t low = *lowest;
    std::int64_t high = *highest;
    if (line_->previousClose) {
        low = std::min(low, *line_->previousClose);
        high = std::max(high, *line_->previousClose);
    }
    const QFontMetrics metrics(painter.font());
    const QRectF plot(kChartLabelGap, metrics.height(),
                      width() - 2 * kChartLabelGap - ChartLabelRoom(metrics, high),
                      height() - 2.5 * metrics.height());
    const ChartScale scale = ChartScaleOf(low, high, plot);
    DrawChartPriceAxis(painter, scale, plot);
    const int first = std::min(line_->minutes.front(), kChartSessionOpen);
    const int last = std::max(line_->minutes.back(), kChartSessionClose);
    const auto x = [&](int minute) {
        return plot.left() + plot.width() * (minute - first) / std::max(1, last - first);
    };
    // The hours of the session below.
    painter.setPen(QPen(ChartColour(quote::kPlainColour)));
    for (int minute = (first / kChartMinutesPerHour + 1) * kChartMinutesPerHour; minute <= last;
         minute += kChartMinutesPerHour) {
        painter.drawLine(QPointF(x(minute), plot.bottom()),
                         QPointF(x(minute), plot.bottom() + kChartTickLength));
        const QString hour = ChartText(quote::ClockTimeText(minute));
        painter.drawText(QPointF(x(minute) - metrics.horizontalAdvance(hour) / 2.0,
                                 plot.bottom() + metrics.height()),
                         hour);
    }
    if (line_->previousClose) {
        DrawChartDashed(painter, scale.y(*line_->previousClose), plot,
                        QStringLiteral("previous close %1").arg(ChartPrice(*line_->previousClose)));
    }
    QPainterPath path(QPointF(x(line_->minutes.front()), scale.y(line_->prices.front())));
    for (size_t i = 1; i < line_->prices.size(); ++i) {
        path.lineTo(x(line_->minutes[i]), scale.y(line_->prices[i]));
    }
    painter.setPen(QPen(line_->Rises() ? rise_ : fall_, kChartLineWidth));
    painter.drawPath(path);
    if (line_->prices.size() == 1) {
        // A path of one point draws nothing: the day's only figure as a dot.
        painter.drawEllipse(path.currentPosition(), kChartLineWidth, kChartLineWidth);
    }
    painter.setPen(QPen(ChartColour(quote::kPlainColour)));
    painter.drawText(QPointF(plot.left(), metrics.ascent()), QStringLiteral("Today"));
}

// ---- TChartForm ----

TChartForm::TChartForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ChartForm"));
    resize(kChartWindowWidth, kChartWindowHeight);
    auto* layout = new QVBoxLayout(this);
    HeadingLabel = new QLabel(this);
    HeadingLabel->setObjectName(QStringLiteral("ChartHeading"));
    HeadingLabel->setTextFormat(Qt::PlainText);
    QFont bold = HeadingLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    HeadingLabel->setFont(bold);
    layout->addWidget(HeadingLabel);
    YearView = new YearChartView(this);
    YearView->setObjectName(QStringLiteral("YearChart"));
    layout->addWidget(YearView, 3);
    DayView = new DayChartView(this);
    DayView->setObjectName(QStringLiteral("DayChart"));
    layout->addWidget(DayView, 2);
    SourceLabel = new QLabel(this);
    SourceLabel->setObjectName(QStringLiteral("ChartSource"));
    SourceLabel->setTextFormat(Qt::PlainText);
    SourceLabel->setWordWrap(true);
    layout->addWidget(SourceLabel);
    Watch = new DayPathWatch(this);
    connect(Watch, &DayPathWatch::Fetched, this, &TChartForm::ShowFetched);
    // A window to look at and put away: Escape closes it, as it does a dialog.
    auto* close = new QShortcut(QKeySequence::Cancel, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void TChartForm::ShowSymbol(const quote::QuoteServer& server, const std::string& symbol) {
    symbol_ = symbol;
    setWindowTitle(QStringLiteral("%1 - Chart").arg(ChartText(symbol)));
    HeadingLabel->setText(ChartText(symbol));
    YearView->SetChart(std::nullopt, QString::fromLatin1(kChartLoadingText));
    DayView->SetDay(std::nullopt, QString::fromLatin1(kChartLoadingText));
    SourceLabel->clear();
    show();
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    Watch->Fetch(server, {symbol}, symbol);
}

void TChartForm::SetColours(const QColor& rise, const QColor& fall) {
    DayView->SetColours(rise, fall);
}

void TChartForm::ShowFetched(const quote::DayPathResults& results) {
    std::optional<std::int64_t> previousClose;
    QStringList said;
    if (results.chart && *results.chart) {
        const quote::YearChart& chart = results.chart->value();
        previousClose = chart.previousClose;
        if (!chart.heading.empty()) {
            HeadingLabel->setText(ChartText(chart.heading));
        }
        YearView->SetChart(chart);
        if (!chart.source.name.empty()) {
            // Made-up prices say so, as the window's title does.
            said << QStringLiteral("Source: %1%2")
                        .arg(ChartText(chart.source.name),
                             chart.source.kind == quote::SourceKind::Simulated
                                 ? QStringLiteral(" (not real prices)")
                                 : QString());
        }
        if (!chart.source.trouble.empty()) {
            said << ChartText(chart.source.trouble);
        }
    } else {
        YearView->SetChart(
            std::nullopt,
            QStringLiteral("No chart of %1: %2")
                .arg(ChartText(symbol_), results.chart ? ChartText(results.chart->error())
                                                       : QStringLiteral("none was fetched")));
    }
    const quote::SymbolDay* day = results.days.empty() ? nullptr : &results.days.front();
    if (day != nullptr && day->path && !day->path.value().points.empty()) {
        const std::vector<quote::DayPoint>& points = day->path.value().points;
        DayView->SetDay(Sparkline::Of(day->path.value(), previousClose));
        said << QStringLiteral("last point %1 ET %2 (%3 today)")
                    .arg(ChartText(quote::ClockTimeText(points.back().minuteOfDay)),
                         ChartText(points.back().date),
                         points.size() == 1 ? QStringLiteral("1 point")
                                            : QStringLiteral("%1 points").arg(points.size()));
    } else {
        DayView->SetDay(std::nullopt,
                        day != nullptr && !day->path
                            ? QStringLiteral("No day's path: %1").arg(ChartText(day->path.error()))
                            : QStringLiteral("The quote site has kept no point of %1 today")
                                  .arg(ChartText(symbol_)));
    }
    SourceLabel->setText(said.join(QStringLiteral(" · ")));
}

}  // namespace ui
