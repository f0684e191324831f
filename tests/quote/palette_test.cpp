// The palette is the one place of the rows' colours: the terminal listing's codes and the row
// stores' colour values come from it, so editing a palette colour changes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "quote/ListingWriter.h"
#include "quote/Palette.h"
#include "quote/QuoteTable.h"
#include "quote/QuoteValues.h"
#include "quote/RowTexts.h"

namespace {

using testsupport::DelayedRow;

std::string TextListing(const quote::QuoteTable& table, const quote::Palette& palette) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    quote::WriteDelayedListing({out, err}, quote::ListingFormat::Text, table,
                               quote::QuotesOf(table), {}, {}, quote::TerminalColoursOf(palette),
                               nullptr);
    std::string text(static_cast<size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    text.resize(std::fread(text.data(), 1, text.size(), out));
    std::fclose(out);
    std::fclose(err);
    return text;
}

TEST(Palette, TheTerminalListingColoursRisesAndFallsWithThePalettesCodes) {
    auto table = std::make_unique<quote::QuoteTable>();
    table->Rows[0] = DelayedRow("IBM", "3:59pm", "224.90", "+", "2.29", "1.03", "100");
    table->Quotes[0] = testsupport::QuoteWithPercent(1.03f);
    table->Rows[1] = DelayedRow("MSFT", "3:59pm", "410.00", "-", "4.10", "0.99", "200");
    table->Quotes[1] = testsupport::QuoteWithPercent(-0.99f);
    table->Rows[2] = DelayedRow("NEW", "3:59pm", "10.00", "", "N/A", "N/A", "300");
    table->Quotes[2] = testsupport::QuoteWithPercent(NAN);
    table->RowsStored = 3;

    // An edited palette without basic terminal colours shows that the codes follow its colours.
    constexpr quote::Palette kEdited{{{1, 2, 3}, 0}, {{250, 251, 252}, 0}};
    const struct {
        const char* name;
        const quote::Palette& palette;
        const char* rise;
        const char* fall;
    } cases[] = {
        {"standard", quote::kStandardPalette, "\033[32m", "\033[31m"},
        {"colour-blind", quote::kColourBlindPalette, "\033[38;2;0;90;181m", "\033[38;2;220;50;32m"},
        {"edited", kEdited, "\033[38;2;1;2;3m", "\033[38;2;250;251;252m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = TextListing(*table, c.palette);
        EXPECT_EQ(text.find(std::string(c.rise) + "IBM "), 0u) << text;
        EXPECT_NE(text.find(std::string("\n") + c.fall + "MSFT "), std::string::npos) << text;
        // A row without a percent change is neither: no colour at all.
        EXPECT_NE(text.find("\033[0m\nNEW "), std::string::npos) << text;
    }
}

TEST(Palette, RowStoresKeepTheStandardPalettesColoursAsColourValues) {
    const struct {
        quote::RgbColour colour;
        std::uint32_t value;
    } packed[] = {{{0, 128, 0}, 0x8000u}, {{255, 0, 0}, 0xFFu}, {{1, 2, 3}, 0x030201u}};
    for (const auto& c : packed) {
        EXPECT_EQ(quote::StoreColour(c.colour), c.value);
    }
    using testsupport::QuoteWithPercent;
    EXPECT_EQ(quote::DelayedRowColour(QuoteWithPercent(0.0f)),
              quote::StoreColour(quote::kStandardPalette.rise.rgb));
    EXPECT_EQ(quote::DelayedRowColour(QuoteWithPercent(-0.5f)),
              quote::StoreColour(quote::kStandardPalette.fall.rgb));
    EXPECT_EQ(quote::DelayedRowColour(QuoteWithPercent(NAN)),
              quote::StoreColour(quote::kPlainColour));
    EXPECT_EQ(quote::DelayedRowColour(testsupport::NotFoundDelayedQuote("ABC")),
              quote::StoreColour(quote::kPlainColour))
        << "a symbol not found is painted plain";
}

// Contrast as WCAG counts it: black on white 21:1, the standard red on white 4.0:1 (too little
// for text), a colour on itself 1:1.
TEST(Palette, ContrastIsTheRatioOfRelativeLuminances) {
    EXPECT_NEAR(quote::ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(quote::ContrastRatio({255, 0, 0}, {255, 255, 255}), 4.0, 0.01);
    EXPECT_NEAR(quote::ContrastRatio({212, 212, 212}, {212, 212, 212}), 1.0, 1e-9);
}

// Both palettes on the light rows and on dark desktop palettes (one whose alternate base is its
// base, one of mid-dark shades): every rise and fall reads at 4.5:1 on every shade of the rows
// and keeps its hue; a colour that reads already stays as it is.
TEST(Palette, RisesAndFallsReadOnEveryRowShadeOfLightAndDarkDesktops) {
    const struct {
        const char* name;
        quote::RowShades rows;
    } desktops[] = {
        {"light", quote::kLightRows},
        {"dark", quote::DarkRows({42, 42, 42}, {50, 50, 50}, {230, 230, 230})},
        {"dark, one base", quote::DarkRows({35, 38, 41}, {35, 38, 41}, {252, 252, 252})},
        {"mid-dark", quote::DarkRows({68, 71, 79}, {80, 84, 92}, {255, 255, 255})},
    };
    for (const auto& desktop : desktops) {
        const quote::RgbColour shades[] = {desktop.rows.even, desktop.rows.odd, desktop.rows.found};
        EXPECT_GE(quote::ContrastRatio(desktop.rows.even, desktop.rows.odd), 1.05)
            << desktop.name << ": the rows are told apart";
        for (const bool colourBlind : {false, true}) {
            const quote::Palette& wanted = quote::PaletteFor(colourBlind);
            const quote::Palette shown = quote::ReadablePalette(wanted, shades);
            const std::pair<quote::RgbColour, quote::RgbColour> moves[] = {
                {wanted.rise.rgb, shown.rise.rgb}, {wanted.fall.rgb, shown.fall.rgb}};
            for (const auto& [want, got] : moves) {
                SCOPED_TRACE(std::string(desktop.name) + (colourBlind ? ", colour-blind" : ""));
                for (const quote::RgbColour& shade : shades) {
                    EXPECT_GE(quote::ContrastRatio(got, shade), quote::kReadableContrast);
                }
                // The hue stays: the channel the wanted colour leads with still leads.
                const auto lead = [](quote::RgbColour c) {
                    return c.red >= c.green && c.red >= c.blue ? 0 : c.green >= c.blue ? 1 : 2;
                };
                EXPECT_EQ(lead(got), lead(want));
            }
            EXPECT_EQ(shown.rise.terminalCode, wanted.rise.terminalCode);
        }
    }
    const quote::RgbColour light[] = {quote::kEvenRowColour, quote::kOddRowColour,
                                      quote::kFoundRowColour};
    EXPECT_EQ(quote::ReadableOn({0, 90, 181}, light), (quote::RgbColour{0, 90, 181}));
    EXPECT_EQ(quote::ReadableOn({255, 0, 0}, light), (quote::RgbColour{186, 0, 0}));
    EXPECT_TRUE(quote::IsDarkScheme({42, 42, 42}, {230, 230, 230}));
    EXPECT_FALSE(quote::IsDarkScheme({239, 239, 239}, {0, 0, 0}));
}

}  // namespace
