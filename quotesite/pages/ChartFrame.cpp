#include "quotesite/pages/ChartFrame.h"

#include <algorithm>
#include <cmath>

namespace quotesite::chart {

qint64 NiceStep(qint64 span, int wanted) {
    const double raw = std::max(1.0, static_cast<double>(span) / std::max(1, wanted));
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 2.5, 5.0}) {
        const double step = factor * power;
        // 2.5 cents is no step: rounded it would make labels 3 cents apart.
        if (step >= raw && step == std::floor(step)) {
            return std::max<qint64>(1, std::llround(step));
        }
    }
    return std::max<qint64>(1, std::llround(10.0 * power));
}

Frame FrameFor(std::size_t days, qint64 minClose, qint64 maxClose, qint64 maxVolume) {
    Frame frame;
    const qint64 span = std::max<qint64>(maxClose - minClose, std::max<qint64>(1, maxClose / 50));
    frame.step = NiceStep(span, kPriceTicksWanted);
    frame.low = (minClose / frame.step) * frame.step;
    frame.high = ((maxClose + frame.step - 1) / frame.step) * frame.step;
    if (frame.high <= frame.low) {
        frame.high = frame.low + frame.step;
    }
    const qint64 volume = std::max<qint64>(1, maxVolume);
    const qint64 volumeStep = NiceStep(volume, 2);
    frame.volumeTop = ((volume + volumeStep - 1) / volumeStep) * volumeStep;
    frame.slot = static_cast<double>(kPlotRight - kPlotLeft) /
                 static_cast<double>(std::max<std::size_t>(1, days));
    return frame;
}

}  // namespace quotesite::chart
