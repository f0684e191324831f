#include "quotesite/history/PointPack.h"

#include <limits>

namespace quotesite {

namespace {

constexpr unsigned kVarintBits = 7;
constexpr quint8 kVarintMore = 0x80;
constexpr int kMaxVarintBytes = 10;

void AppendVarint(QByteArray& out, quint64 value) {
    while (value >= kVarintMore) {
        out.append(static_cast<char>(static_cast<quint8>(value) | kVarintMore));
        value >>= kVarintBits;
    }
    out.append(static_cast<char>(value));
}

// Signed as unsigned, small either side of zero: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
quint64 ZigZag(qint64 value) {
    return (static_cast<quint64>(value) << 1U) ^ static_cast<quint64>(value >> 63);
}

qint64 UnZigZag(quint64 value) {
    return static_cast<qint64>(value >> 1U) ^ -static_cast<qint64>(value & 1U);
}

bool ReadVarint(QByteArrayView packed, qsizetype& at, quint64& value) {
    value = 0;
    for (int i = 0; i < kMaxVarintBytes && at < packed.size(); ++i) {
        const auto byte = static_cast<quint8>(packed[at++]);
        value |= static_cast<quint64>(byte & ~kVarintMore) << (kVarintBits * i);
        if ((byte & kVarintMore) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

QByteArray PackPoints(const std::vector<DayPoint>& points, qint64 dayStart) {
    QByteArray packed;
    packed.reserve(static_cast<qsizetype>(points.size()) * 5);
    qint64 minute = dayStart;
    qint64 price = 0;
    qint64 volume = 0;
    for (const DayPoint& point : points) {
        AppendVarint(packed, static_cast<quint64>(point.minute - minute));
        AppendVarint(packed, ZigZag(point.priceCents - price));
        AppendVarint(packed, point.volume ? ZigZag(*point.volume - volume) + 1 : 0);
        minute = point.minute;
        price = point.priceCents;
        volume = point.volume.value_or(volume);
    }
    return packed;
}

platform::Result<std::vector<DayPoint>> UnpackPoints(QByteArrayView packed, qint64 dayStart) {
    using Unpacked = platform::Result<std::vector<DayPoint>>;
    std::vector<DayPoint> points;
    qint64 minute = dayStart;
    qint64 price = 0;
    qint64 volume = 0;
    qsizetype at = 0;
    while (at < packed.size()) {
        quint64 step = 0;
        quint64 priceStep = 0;
        quint64 volumeStep = 0;
        if (!ReadVarint(packed, at, step) || !ReadVarint(packed, at, priceStep) ||
            !ReadVarint(packed, at, volumeStep) ||
            step > static_cast<quint64>(std::numeric_limits<int>::max()) ||
            (!points.empty() && step == 0)) {
            return Unpacked::Fail("a day's packed points are damaged");
        }
        DayPoint point;
        minute += static_cast<qint64>(step);
        price += UnZigZag(priceStep);
        point.minute = minute;
        point.priceCents = price;
        if (volumeStep != 0) {
            volume += UnZigZag(volumeStep - 1);
            point.volume = volume;
        }
        points.push_back(point);
    }
    return Unpacked::Ok(std::move(points));
}

std::vector<DayPoint> MergePoints(const std::vector<DayPoint>& earlier,
                                  const std::vector<DayPoint>& later) {
    std::vector<DayPoint> merged;
    merged.reserve(earlier.size() + later.size());
    auto a = earlier.begin();
    auto b = later.begin();
    while (a != earlier.end() || b != later.end()) {
        if (b == later.end() || (a != earlier.end() && a->minute < b->minute)) {
            merged.push_back(*a++);
        } else {
            if (a != earlier.end() && a->minute == b->minute) {
                ++a;
            }
            merged.push_back(*b++);
        }
    }
    return merged;
}

}  // namespace quotesite
