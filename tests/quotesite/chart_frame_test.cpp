// The chart's axis arithmetic: nice steps, and frames whose axes hold every figure drawn.
#include "quotesite/pages/ChartFrame.h"

#include <gtest/gtest.h>

namespace {

using namespace quotesite::chart;

TEST(ChartFrame, StepsAreOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen) {
    struct Case {
        qint64 span;
        int wanted;
        qint64 step;
    } cases[] = {
        {0, 6, 1},
        {1, 6, 1},
        {6, 6, 1},
        {7, 6, 2},
        {12, 6, 2},
        {13, 6, 5},  // not 2.5 cents rounded to 3
        {30, 6, 5},
        {31, 6, 10},
        {600, 6, 100},
        {601, 6, 200},
        {1300, 6, 250},
        {2900, 6, 500},
        {3100, 6, 1000},
        {3456789, 2, 2000000},
        {1000000000000, 6, 200000000000},
        {5, 0, 5},  // no steps wanted: one
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NiceStep(c.span, c.wanted), c.step) << c.span << " in " << c.wanted;
    }
}

// Over prices from a cent to a million dollars the price axis has whole steps, about as many as
// wanted, and its labels stay distinct.
TEST(ChartFrame, EverySpanGetsAFewWholeSteps) {
    for (qint64 span = 2; span < 100000000; span = span * 11 / 10 + 1) {
        const qint64 step = NiceStep(span, kPriceTicksWanted);
        const qint64 steps = (span + step - 1) / step;
        ASSERT_GE(steps, 2) << span;
        ASSERT_LE(steps, kPriceTicksWanted) << span;
        qint64 mantissa = step;
        while (mantissa % 10 == 0) {
            mantissa /= 10;
        }
        ASSERT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 25 || mantissa == 5)
            << span << " -> " << step;
    }
}

TEST(ChartFrame, FramesHoldEveryCloseAndVolumeOnWholeSteps) {
    struct Case {
        const char* name;
        std::size_t days;
        qint64 minClose;
        qint64 maxClose;
        qint64 maxVolume;
        qint64 low;
        qint64 high;
        qint64 step;
        qint64 volumeTop;
    } cases[] = {
        {"a year of a stock", 252, 17012, 18990, 3456789, 17000, 19000, 500, 4000000},
        {"an index in whole dollars", 252, 4120012, 4855030, 0, 4000000, 5000000, 200000, 1},
        {"a flat price: a fiftieth of it shown", 2, 10000, 10000, 100, 10000, 10050, 50, 100},
        {"a penny stock", 20, 5, 7, 1, 5, 7, 1, 1},
        {"a price of nothing", 1, 0, 0, 0, 0, 1, 1, 1},
        {"one day", 1, 18234, 18234, 3456789, 18200, 18300, 100, 4000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame frame = FrameFor(c.days, c.minClose, c.maxClose, c.maxVolume);
        EXPECT_EQ(frame.low, c.low);
        EXPECT_EQ(frame.high, c.high);
        EXPECT_EQ(frame.step, c.step);
        EXPECT_EQ(frame.volumeTop, c.volumeTop);
        // Every close and volume lies inside its area; the days fill the plot's width.
        EXPECT_LE(frame.priceY(c.minClose), kPriceBottom);
        EXPECT_GE(frame.priceY(c.maxClose), kPriceTop);
        EXPECT_DOUBLE_EQ(frame.priceY(frame.low), kPriceBottom);
        EXPECT_DOUBLE_EQ(frame.priceY(frame.high), kPriceTop);
        EXPECT_GE(frame.volumeY(c.maxVolume), kVolumeTop);
        EXPECT_DOUBLE_EQ(frame.volumeY(0), kVolumeBottom);
        EXPECT_DOUBLE_EQ(frame.x(0) - frame.slot / 2, kPlotLeft);
        EXPECT_DOUBLE_EQ(frame.x(c.days - 1) + frame.slot / 2, kPlotRight);
    }
}

}  // namespace
