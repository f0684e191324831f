#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "quote/ChartPageReader.h"
#include "quote/DayPath.h"
#include "quote/DayPathFetch.h"
#include "quote/QuoteServer.h"
#include "ui/Sparkline.h"

class QLabel;

namespace ui {

class DayPathWatch;

// The year of the chart page: the closes as a line over the volume bars, the previous close
// dashed, price labels at the right, the months below.
class YearChartView : public QWidget {
    Q_OBJECT

  public:
    explicit YearChartView(QWidget* parent = nullptr);
    // The year to draw, or why there is none (said in its place).
    void SetChart(std::optional<quote::YearChart> chart, const QString& failure = {});
    const std::optional<quote::YearChart>& Chart() const { return chart_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<quote::YearChart> chart_;
    QString failure_;
};

// The day's path: the prices by the minute from 9:30am to 4:00pm, the previous close dashed, in
// the colour of a rise or a fall.
class DayChartView : public QWidget {
    Q_OBJECT

  public:
    explicit DayChartView(QWidget* parent = nullptr);
    void SetDay(std::optional<Sparkline> line, const QString& failure = {});
    void SetColours(const QColor& rise, const QColor& fall);
    const std::optional<Sparkline>& Line() const { return line_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<Sparkline> line_;
    QString failure_;
    QColor rise_;
    QColor fall_;
};

// "Display Details" in a window of Ticklane's own (Options > "Charts in Ticklane's Window"): the
// year of the chart page and the day's path of one symbol from the quote site, with the source
// and the time of the last point. One window, shown again for each symbol.
class TChartForm : public QWidget {
    Q_OBJECT

  public:
    explicit TChartForm(QWidget* parent = nullptr);

    QLabel* HeadingLabel = nullptr;  // the symbol and its name
    YearChartView* YearView = nullptr;
    DayChartView* DayView = nullptr;
    QLabel* SourceLabel = nullptr;  // the source and the time of the last point
    DayPathWatch* Watch = nullptr;  // fetches the chart page and the day

    // Shows the window in front and fetches the symbol's chart and day from the server.
    void ShowSymbol(const quote::QuoteServer& server, const std::string& symbol);
    void SetColours(const QColor& rise, const QColor& fall);
    const std::string& Symbol() const { return symbol_; }

  private:
    void ShowFetched(const quote::DayPathResults& results);

    std::string symbol_;
};

}  // namespace ui
