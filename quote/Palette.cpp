#include "quote/Palette.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace quote {
namespace {

constexpr double kChannelMax = 255.0;
constexpr int kMixSteps = 100;
// A dark palette's odd rows: its alternate base when that is a shade near the base, else the
// base a little towards the text colour, so that the rise and fall colours need not turn pale to
// read on them; its find mark the base with a touch of yellow.
constexpr double kDarkFoundYellow = 0.10;
constexpr double kDarkOddLift = 0.06;
constexpr double kSameShade = 1.05;  // contrast below which two shades look the same
constexpr double kNearShade = 1.25;  // an alternate base no further from the base than this
constexpr RgbColour kBlack{0, 0, 0};
constexpr RgbColour kWhite{255, 255, 255};

// sRGB to linear light, one channel (WCAG 2.x).
double Linear(int channel) {
    const double c = channel / kChannelMax;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(RgbColour colour) {
    return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) +
           0.0722 * Linear(colour.blue);
}

int MixChannel(int from, int to, double share) {
    return static_cast<int>(std::lround(from + (to - from) * share));
}

RgbColour Mix(RgbColour from, RgbColour to, double share) {
    return {MixChannel(from.red, to.red, share), MixChannel(from.green, to.green, share),
            MixChannel(from.blue, to.blue, share)};
}

double WorstContrast(RgbColour colour, std::span<const RgbColour> backgrounds) {
    double worst = std::numeric_limits<double>::max();
    for (const RgbColour& background : backgrounds) {
        worst = std::min(worst, ContrastRatio(colour, background));
    }
    return worst;
}

// The smallest share of `towards` that makes the colour readable, or none (above 1).
double ShareNeeded(RgbColour wanted, RgbColour towards, std::span<const RgbColour> backgrounds) {
    for (int step = 1; step <= kMixSteps; ++step) {
        const double share = static_cast<double>(step) / kMixSteps;
        if (WorstContrast(Mix(wanted, towards, share), backgrounds) >= kReadableContrast) {
            return share;
        }
    }
    return 2.0;
}

// The colour at full intensity, its hue and saturation kept: (0, 128, 0) is (0, 255, 0).
RgbColour FullIntensity(RgbColour colour) {
    const int peak = std::max({colour.red, colour.green, colour.blue});
    if (peak == 0) {
        return kWhite;
    }
    const double scale = kChannelMax / peak;
    return {static_cast<int>(std::lround(colour.red * scale)),
            static_cast<int>(std::lround(colour.green * scale)),
            static_cast<int>(std::lround(colour.blue * scale))};
}

// Lighter and still of its hue: first towards its full intensity, which keeps it saturated, and
// only then towards white. The way there as one share from 0 to 2, or none (above 2).
double LighterShareNeeded(RgbColour wanted, std::span<const RgbColour> backgrounds) {
    const double brighter = ShareNeeded(wanted, FullIntensity(wanted), backgrounds);
    if (brighter <= 1.0) {
        return brighter;
    }
    return 1.0 + ShareNeeded(FullIntensity(wanted), kWhite, backgrounds);
}

RgbColour Lighter(RgbColour wanted, double share) {
    return share <= 1.0 ? Mix(wanted, FullIntensity(wanted), share)
                        : Mix(FullIntensity(wanted), kWhite, share - 1.0);
}

}  // namespace

double ContrastRatio(RgbColour a, RgbColour b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RgbColour ReadableOn(RgbColour wanted, std::span<const RgbColour> backgrounds) {
    if (WorstContrast(wanted, backgrounds) >= kReadableContrast) {
        return wanted;
    }
    const double darker = ShareNeeded(wanted, kBlack, backgrounds);
    const double lighter = LighterShareNeeded(wanted, backgrounds);
    if (darker > 1.0 && lighter > 2.0) {
        return WorstContrast(kBlack, backgrounds) >= WorstContrast(kWhite, backgrounds) ? kBlack
                                                                                        : kWhite;
    }
    // Darker where that needs less of a change (on light rows), else lighter (on dark rows).
    return darker <= lighter ? Mix(wanted, kBlack, darker) : Lighter(wanted, lighter);
}

RowShades DarkRows(RgbColour base, RgbColour alternateBase, RgbColour text) {
    const double apart = ContrastRatio(base, alternateBase);
    const RgbColour odd =
        apart >= kSameShade && apart <= kNearShade ? alternateBase : Mix(base, text, kDarkOddLift);
    return {base, odd, Mix(base, kFoundRowColour, kDarkFoundYellow), text};
}

bool IsDarkScheme(RgbColour window, RgbColour windowText) {
    return Luminance(window) < Luminance(windowText);
}

Palette ReadablePalette(const Palette& wanted, std::span<const RgbColour> backgrounds) {
    return {{ReadableOn(wanted.rise.rgb, backgrounds), wanted.rise.terminalCode},
            {ReadableOn(wanted.fall.rgb, backgrounds), wanted.fall.terminalCode}};
}

std::string TerminalCode(const MoveColour& colour) {
    if (colour.terminalCode != 0) {
        return "\033[" + std::to_string(colour.terminalCode) + "m";
    }
    const RgbColour& rgb = colour.rgb;
    return "\033[38;2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" +
           std::to_string(rgb.blue) + "m";
}

}  // namespace quote
