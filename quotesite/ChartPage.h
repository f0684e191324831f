#pragma once

#include "quotesite/Listing.h"

#include <QByteArray>
#include <QDateTime>

namespace quotesite {

// One year of daily closes as an inline SVG line chart with volume bars, with the name and the
// 52-week high and low.
QByteArray BuildChartPage(const ListedSymbol& listed, quint32 seed, const QDateTime& now);

}  // namespace quotesite
