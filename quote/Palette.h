#pragma once

#include <cstdint>
#include <span>
#include <string>

// Every colour of the quote rows, written once: the grids, the count captions, the holdings tab,
// the row stores and the terminal listing all take theirs from here.
namespace quote {

struct RgbColour {
    int red;
    int green;
    int blue;

    constexpr bool operator==(const RgbColour&) const = default;
};

// The colour of rises or of falls. terminalCode: the terminal's basic colour (30-37) that stands
// for it in the listing, so that it follows the terminal's own theme; 0 where none does and the
// listing asks for the exact colour.
struct MoveColour {
    RgbColour rgb;
    int terminalCode;
};

struct Palette {
    MoveColour rise;
    MoveColour fall;
};

// Green and red; with the colour-blind palette blue and orange, dark enough to read on both row
// shades.
inline constexpr Palette kStandardPalette{{{0, 128, 0}, 32}, {{255, 0, 0}, 31}};
inline constexpr Palette kColourBlindPalette{{{0, 90, 181}, 0}, {{220, 50, 32}, 0}};

inline constexpr const Palette& PaletteFor(bool colourBlind) {
    return colourBlind ? kColourBlindPalette : kStandardPalette;
}

// The colours no palette choice changes.
inline constexpr RgbColour kPlainColour{0, 0, 0};  // a row without a change, an unsigned cell
inline constexpr RgbColour kUnchangedCaptionColour{0, 0, 255};
inline constexpr RgbColour kEvenRowColour{255, 255, 255};
inline constexpr RgbColour kOddRowColour{212, 212, 212};
inline constexpr RgbColour kFoundRowColour{255, 255, 0};  // the row Find symbol marks
// The previous close drawn across a day's path (the holdings' sparklines, the chart window).
inline constexpr RgbColour kReferenceLineColour{128, 128, 128};
// The chart window's year: its price line and volume bars, as the chart page draws them.
inline constexpr RgbColour kYearLineColour{0, 0, 128};
inline constexpr RgbColour kVolumeBarColour{70, 130, 180};

// ---- Readable on the background in use ----
// The window follows the desktop's palette, light or dark, and every rise, fall and caption
// colour is made readable on the backgrounds it is drawn on: at least kReadableContrast (WCAG's
// 4.5:1 for text) against each, its hue kept, darker or lighter only as far as needed. So the
// colours above are the wanted ones; on the light rows the green and the red come out
// a little darker (red on white is 4.0:1), on dark rows lighter.

// The contrast ratio of two colours by their relative luminance (WCAG 2.x): 1 to 21.
double ContrastRatio(RgbColour a, RgbColour b);
inline constexpr double kReadableContrast = 4.5;

// The colour nearest to `wanted` that reads at least kReadableContrast on every one of the
// backgrounds: darker (mixed towards black) or lighter (towards its full intensity, then white,
// so that it stays of its hue), whichever needs less; black or white, whichever reads better,
// when neither does.
RgbColour ReadableOn(RgbColour wanted, std::span<const RgbColour> backgrounds);

// The shades a quote grid paints its rows in, and the colour of a row without a change.
struct RowShades {
    RgbColour even;
    RgbColour odd;
    RgbColour found;  // the row Find symbol marks
    RgbColour plain;
};
inline constexpr RowShades kLightRows{kEvenRowColour, kOddRowColour, kFoundRowColour, kPlainColour};

// The rows on a dark desktop palette: its base, and for the odd rows its alternate base when that
// is near the base (else the base a shade towards the text colour), the find mark the base with a
// touch of yellow, plain text in the palette's text colour.
RowShades DarkRows(RgbColour base, RgbColour alternateBase, RgbColour text);

// True when a palette's window is darker than its text: a dark desktop palette.
bool IsDarkScheme(RgbColour window, RgbColour windowText);

// The palette's rise and fall made readable on every one of the backgrounds (their terminal
// codes kept: the terminal listing follows the terminal's own theme).
Palette ReadablePalette(const Palette& wanted, std::span<const RgbColour> backgrounds);

// A colour as the row stores keep it: 0x00BBGGRR.
constexpr std::uint32_t StoreColour(RgbColour colour) {
    return static_cast<std::uint32_t>(colour.blue) << 16 |
           static_cast<std::uint32_t>(colour.green) << 8 | static_cast<std::uint32_t>(colour.red);
}

// The row stores' colours: rises and no change, falls, and rows without a change. They keep the
// standard palette whatever the window shows.
inline constexpr std::uint32_t kColourGreen = StoreColour(kStandardPalette.rise.rgb);
inline constexpr std::uint32_t kColourRed = StoreColour(kStandardPalette.fall.rgb);
inline constexpr std::uint32_t kColourBlack = StoreColour(kPlainColour);

// The escape sequence that starts text in the colour on a terminal: the basic colour where it
// has one, else the exact colour ("\033[38;2;R;G;Bm").
std::string TerminalCode(const MoveColour& colour);

}  // namespace quote
