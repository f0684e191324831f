#pragma once

#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>
#include <QDate>
#include <QTimeZone>

#include <optional>
#include <vector>

// The points of a symbol's day as the quote site keeps them: one a minute at most.
namespace quotesite {

struct DayPoint {
    qint64 minute = 0;  // minutes since the epoch (UTC) of the trade
    qint64 priceCents = 0;
    std::optional<qint64> volume;  // the session's volume so far; empty when the source gave none

    bool operator==(const DayPoint& other) const = default;
};

struct SymbolPoint {
    QByteArray symbol;  // upper case
    DayPoint point;
};

// One symbol's points of one New York day, oldest first.
struct DayPath {
    QByteArray symbol;
    std::vector<DayPoint> points;
};

// The points a page's figures give: one for each symbol that traded at a known minute.
std::vector<SymbolPoint> PointsServed(const QuoteBatch& batch);

// The New York date of a minute, and the first minute of a New York date, in the given zone
// (each thread that converts keeps a zone of its own).
QDate NewYorkDateOf(qint64 minute, const QTimeZone& zone);
qint64 FirstMinuteOf(const QDate& date, const QTimeZone& zone);
// Minutes since New York midnight of a minute, 0 to 1439.
int MinuteOfDay(qint64 minute, const QTimeZone& zone);

// The text of GET /q/day: "time,price,volume", then one line a point, oldest first, with the
// time in New York time (ISO 8601 with its offset), the price in dollars and cents and the
// volume empty when unknown.
QByteArray DayPathCsv(const DayPath& path, const QTimeZone& zone);

}  // namespace quotesite
