#pragma once

#include <string>

#include "platform/Result.h"

// The settings file of the Options menu: one QSettings INI file,
// ~/.config/Ticklane/Ticklane.conf (under $XDG_CONFIG_HOME when that is set). Only options the
// user turned on are in it; with no file every option has its default and nothing changes.
namespace platform {

struct Settings {
    bool colourBlindPalette = false;  // blue rises and orange falls in place of green and red
    bool markStaleQuotes = false;     // rows without a quote of today's session in italics
    bool holdingsTab = false;         // the "Holdings" tab also without a holdings file
    bool resizableWindow = false;     // the window can be resized; the grids take the room
    bool todayColumn = false;         // the holdings' "Today" column: each day's path drawn
    bool chartWindow = false;         // "Display Details" opens Ticklane's own chart window
    // The holdings currency ("EUR"); empty: the currency most of the portfolio is quoted in.
    std::string holdingsCurrency = {};
};

std::string DefaultSettingsPath();

// Reads the file; a missing file gives the defaults. A broken one (unreadable, not INI, a value
// of the wrong form) fails with the reason: the caller then goes on with the defaults.
Result<Settings> ReadSettings(const std::string& path);

// Writes the file whole through a temporary file renamed over it, so a failed write leaves the
// old file as it was. Fails with the reason.
Status WriteSettings(const std::string& path, const Settings& settings);

// The program's settings: read from DefaultSettingsPath() on first use (a problem goes to
// standard error as one line), changed and saved through SaveProgramSettings.
const Settings& ProgramSettings();
// Replaces the program's settings and writes them; a failed write fails with the reason, for the
// caller to tell the user (the settings stay changed for this run).
Status SaveProgramSettings(const Settings& settings);
// The quote source chosen in "Quote Source..." ("live", "simulated", "file:PATH" or
// "office:HOST:PORT"), kept in the same file; empty when none was chosen or the file cannot say.
std::string ProgramQuoteSource();
// Writes it into the file, the other settings left as they are; fails with the reason.
Status SaveProgramQuoteSource(const std::string& choice);
// For tests: reads the program's settings from another file from now on.
void SetProgramSettingsPath(const std::string& path);

}  // namespace platform
