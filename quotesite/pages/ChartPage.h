#pragma once

#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>

namespace quotesite {

// One year of daily closes as an inline SVG chart that fills the browser window: the price line
// over a labelled price axis with light gridlines and month ticks, volume bars with their own
// scale, the previous close of the symbol's quote marked (its label clear of the price line), and
// a tooltip per day; with the name and the 52-week high and low above it. Labels stay readable in
// a small window: ticks are dropped instead. The series must hold at least one bar. footNote is
// fixed text.
QByteArray BuildChartPage(const ChartSeries& series, const char* footNote);

}  // namespace quotesite
