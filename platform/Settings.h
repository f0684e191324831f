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
};

struct SettingsRead {
    Settings settings;    // the defaults wherever the file could not say
    std::string problem;  // empty when the file was read or is missing; else why it was not
};

std::string DefaultSettingsPath();

// Reads the file; a missing file gives the defaults silently, a broken one (unreadable, not INI,
// a value of the wrong form) gives the defaults and a problem.
SettingsRead ReadSettings(const std::string& path);

// Writes the file whole through a temporary file renamed over it, so a failed write leaves the
// old file as it was. Fails with the reason.
Status WriteSettings(const std::string& path, const Settings& settings);

// The program's settings: read from DefaultSettingsPath() on first use (a problem goes to
// standard error as one line), changed and saved through SaveProgramSettings.
const Settings& ProgramSettings();
// Replaces the program's settings and writes them; a failed write is said on standard error and
// returned as false (the settings stay changed for this run).
bool SaveProgramSettings(const Settings& settings);
// The quote source chosen in "Quote Source..." ("live", "simulated", "file:PATH" or
// "office:HOST:PORT"), kept in the same file; empty when none was chosen or the file cannot say.
std::string ProgramQuoteSource();
// Writes it into the file, the other settings left as they are; a failure is said on standard
// error and returned as false.
bool SaveProgramQuoteSource(const std::string& choice);
// For tests: reads the program's settings from another file from now on.
void SetProgramSettingsPath(const std::string& path);

}  // namespace platform
