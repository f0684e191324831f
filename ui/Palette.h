#pragma once

namespace ui {

// The colours of rises and falls: green and red, or with the colour-blind palette blue and
// orange, dark enough to read on both row shades. Used by the grids, the count captions and the
// headless listing on a terminal.
struct RgbColour {
    int red;
    int green;
    int blue;
};

struct RisesAndFalls {
    RgbColour rise;
    RgbColour fall;
};

inline constexpr RisesAndFalls kStandardColours{{0, 128, 0}, {255, 0, 0}};
inline constexpr RisesAndFalls kColourBlindColours{{0, 90, 181}, {220, 50, 32}};

inline constexpr const RisesAndFalls& RiseAndFallColours(bool colourBlind) {
    return colourBlind ? kColourBlindColours : kStandardColours;
}

}  // namespace ui
