#pragma once

#include "platform/Result.h"
#include "quotesite/history/DayPoints.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace quotesite {

// One symbol's points of one day packed into a few bytes each: per point the minutes since the
// one before (the first since dayStart), the price's change and the volume's change from the
// point before as variable-length integers (an unknown volume is a zero). Points are packed
// oldest first, one a minute.
QByteArray PackPoints(const std::vector<DayPoint>& points, qint64 dayStart);

// The points again; a text that is not a whole packing fails.
platform::Result<std::vector<DayPoint>> UnpackPoints(QByteArrayView packed, qint64 dayStart);

// The union of two lists of points, each oldest first: later wins where both have a minute.
std::vector<DayPoint> MergePoints(const std::vector<DayPoint>& earlier,
                                  const std::vector<DayPoint>& later);

}  // namespace quotesite
