#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// One run of a built program as the tests make it: headless, with no quote host but the one its
// arguments name and no service manager's keys, whatever the shell that started the tests has set.
namespace testsupport {

// How long one run may take before the test kills it.
inline constexpr int kRunTimeoutMs = 60000;

// The exit code (-1 when the program did not end normally or was killed) and both outputs.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// What a run is given besides its arguments.
struct RunSetting {
    std::string folder;               // its working folder ("" for the tests' own)
    std::string input;                // written to its standard input, which is then closed
    QProcessEnvironment environment;  // variables set on top of the tests' own
    int timeoutMs = kRunTimeoutMs;
};

// A run in that folder, given that standard input.
RunSetting InFolder(const std::string& folder, const std::string& input = {});

// Runs the program without DISPLAY, WAYLAND_DISPLAY, TICKLANE_QUOTE_HOST and
// CREDENTIALS_DIRECTORY (unless the setting sets them); a run that outlasts its time is killed and
// reported with exit code -1.
ProgramRun RunHeadless(const QString& program, const QStringList& arguments,
                       const RunSetting& setting = {});

// The lines of a text without their line feeds; text after the last line feed is left out.
std::vector<std::string> Lines(const std::string& text);

}  // namespace testsupport
