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
#include "quote/RowTexts.h"

namespace {

using testsupport::DelayedRow;

std::string TextListing(const quote::QuoteTable& table, const quote::Palette& palette) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    quote::WriteDelayedListing({out, err}, quote::ListingFormat::Text, table, {}, {}, {},
                               quote::TerminalColoursOf(palette), nullptr);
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
    table->PctChanges[0] = 1.03f;
    table->Rows[1] = DelayedRow("MSFT", "3:59pm", "410.00", "-", "4.10", "0.99", "200");
    table->PctChanges[1] = -0.99f;
    table->Rows[2] = DelayedRow("NEW", "3:59pm", "10.00", "", "N/A", "N/A", "300");
    table->PctChanges[2] = quote::kNoPctChange;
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
    EXPECT_EQ(quote::DelayedRowColour(0.0), quote::StoreColour(quote::kStandardPalette.rise.rgb));
    EXPECT_EQ(quote::DelayedRowColour(-0.5), quote::StoreColour(quote::kStandardPalette.fall.rgb));
    EXPECT_EQ(quote::DelayedRowColour(quote::kNoPctChange),
              quote::StoreColour(quote::kPlainColour));
}

}  // namespace
