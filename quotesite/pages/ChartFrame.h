#pragma once

#include <QtGlobal>

#include <cstddef>

// The chart page's axis arithmetic: where prices, volumes and days fall in its drawing.
namespace quotesite::chart {

// Drawing units of the SVG view box; the browser scales the whole to its window.
inline constexpr int kViewWidth = 1000;
inline constexpr int kViewHeight = 560;
inline constexpr int kPlotLeft = 80;
inline constexpr int kPlotRight = 975;
inline constexpr int kPriceTop = 20;
inline constexpr int kPriceBottom = 370;
inline constexpr int kVolumeTop = 405;
inline constexpr int kVolumeBottom = 510;
inline constexpr int kPriceTicksWanted = 6;

// A whole step of 1, 2, 2.5 or 5 times a power of ten (2.5 only where it is whole), so that
// about `wanted` steps cover the span; at least 1.
qint64 NiceStep(qint64 span, int wanted);

// The scales of one chart: a price axis from low to high in whole steps, a volume axis from 0 to
// volumeTop, and the width of one day.
struct Frame {
    qint64 low = 0;   // price axis bottom, cents
    qint64 high = 0;  // price axis top, cents
    qint64 step = 1;
    qint64 volumeTop = 1;
    double slot = 1;  // width of one day

    // The middle of day i.
    double x(std::size_t i) const { return kPlotLeft + (static_cast<double>(i) + 0.5) * slot; }
    double priceY(qint64 cents) const {
        return kPriceBottom - static_cast<double>(cents - low) / static_cast<double>(high - low) *
                                  (kPriceBottom - kPriceTop);
    }
    double volumeY(qint64 volume) const {
        return kVolumeBottom - static_cast<double>(volume) / static_cast<double>(volumeTop) *
                                   (kVolumeBottom - kVolumeTop);
    }
};

// The frame for `days` bars whose closes lie from minClose to maxClose (cents, not negative) and
// whose largest volume is maxVolume. A flat or tiny range still gets an axis of its own: the
// price range shown is at least a fiftieth of the price.
Frame FrameFor(std::size_t days, qint64 minClose, qint64 maxClose, qint64 maxVolume);

}  // namespace quotesite::chart
