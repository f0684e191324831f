/*
 * Builds the escape sequence that starts coloured text; a non-zero basic code wins over the exact
 * red, green and blue.
 */
#include "quote/Palette.h"

namespace quote {

std::string TerminalCode(const MoveColour& colour) {
    if (colour.terminalCode != 0) {
        return "\033[" + std::to_string(colour.terminalCode) + "m";
    }
    const RgbColour& rgb = colour.rgb;
    return "\033[38;2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" +
           std::to_string(rgb.blue) + "m";
}

}  // namespace quote
