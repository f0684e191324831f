#include "quotesite/history/DayPoints.h"

#include "quotesite/Figures.h"

#include <QDateTime>

namespace quotesite {

namespace {

constexpr qint64 kSecondsPerMinute = 60;
constexpr char kDayPathHeader[] = "time,price,volume\n";
constexpr qsizetype kDayPathLineBytes = 48;

}  // namespace

std::vector<SymbolPoint> PointsServed(const QuoteBatch& batch) {
    std::vector<SymbolPoint> points;
    for (const QuoteFigures& figures : batch.quotes) {
        if (figures.state != QuoteState::Trades || !figures.tradeTime.isValid() ||
            !figures.timeKnown) {
            continue;
        }
        const qint64 seconds = figures.tradeTime.toSecsSinceEpoch();
        points.push_back(
            {figures.symbol, {seconds / kSecondsPerMinute, figures.lastCents, figures.volume}});
    }
    return points;
}

QDate NewYorkDateOf(qint64 minute, const QTimeZone& zone) {
    return QDateTime::fromSecsSinceEpoch(minute * kSecondsPerMinute, zone).date();
}

qint64 FirstMinuteOf(const QDate& date, const QTimeZone& zone) {
    return date.startOfDay(zone).toSecsSinceEpoch() / kSecondsPerMinute;
}

int MinuteOfDay(qint64 minute, const QTimeZone& zone) {
    return QDateTime::fromSecsSinceEpoch(minute * kSecondsPerMinute, zone)
               .time()
               .msecsSinceStartOfDay() /
           (1000 * static_cast<int>(kSecondsPerMinute));
}

QByteArray DayPathCsv(const DayPath& path, const QTimeZone& zone) {
    QByteArray csv(kDayPathHeader);
    csv.reserve(csv.size() + static_cast<qsizetype>(path.points.size()) * kDayPathLineBytes);
    for (const DayPoint& point : path.points) {
        csv.append(QDateTime::fromSecsSinceEpoch(point.minute * kSecondsPerMinute, zone)
                       .toString(Qt::ISODate)
                       .toLatin1());
        csv.append(',');
        AppendCents(csv, point.priceCents);
        csv.append(',');
        if (point.volume) {
            AppendInteger(csv, *point.volume);
        }
        csv.append('\n');
    }
    return csv;
}

}  // namespace quotesite
