#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <mutex>
#include <optional>

namespace platform {
namespace {

constexpr const char* kFolderName = "Ticklane";
constexpr const char* kFileName = "Ticklane.conf";
constexpr const char* kColourBlindKey = "Display/ColourBlindPalette";
constexpr const char* kStaleKey = "Display/MarkStaleQuotes";
constexpr const char* kHoldingsKey = "Display/HoldingsTab";
constexpr const char* kQuoteSourceKey = "Quotes/Source";

// Every option is a yes or no; this is where each one lives in the file.
struct BoolOption {
    const char* key;
    bool Settings::*field;
};
constexpr BoolOption kBoolOptions[] = {
    {kColourBlindKey, &Settings::colourBlindPalette},
    {kStaleKey, &Settings::markStaleQuotes},
    {kHoldingsKey, &Settings::holdingsTab},
};
constexpr const char* kProgramName = "Ticklane";

std::mutex programMutex;
std::string& ProgramPath() {
    static std::string path;
    return path;
}
std::optional<Settings>& ProgramValues() {
    static std::optional<Settings> settings;
    return settings;
}

// QSettings reads "true"/"false" (and 1/0); anything else is a broken value.
std::optional<bool> ReadBool(const QVariant& value) {
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        return false;
    }
    return std::nullopt;
}

}  // namespace

std::string DefaultSettingsPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + QLatin1Char('/') + QLatin1String(kFolderName) + QLatin1Char('/') +
            QLatin1String(kFileName))
        .toStdString();
}

SettingsRead ReadSettings(const std::string& path) {
    SettingsRead read;
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) {
        return read;
    }
    if (!info.isFile() || !info.isReadable()) {
        read.problem = "cannot read " + path;
        return read;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() == QSettings::FormatError) {
        read.problem = path + " is not a settings file";
        return read;
    }
    if (settings.status() != QSettings::NoError) {
        read.problem = "cannot read " + path;
        return read;
    }
    for (const BoolOption& option : kBoolOptions) {
        const QString key = QLatin1String(option.key);
        if (!settings.contains(key)) {
            continue;
        }
        if (const std::optional<bool> value = ReadBool(settings.value(key))) {
            read.settings.*option.field = *value;
        } else {
            // One bad value makes the whole file suspect: every option keeps its default.
            return {Settings{}, path + ": " + option.key + " must be true or false"};
        }
    }
    return read;
}

Status WriteSettings(const std::string& path, const Settings& settings) {
    const QString file = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        return Status::Fail("cannot make the folder of " + path);
    }
    {
        QSettings out(file, QSettings::IniFormat);
        // Written through a temporary file renamed over the old one.
        out.setAtomicSyncRequired(true);
        for (const BoolOption& option : kBoolOptions) {
            out.setValue(QLatin1String(option.key), settings.*option.field);
        }
        out.sync();
        if (out.status() != QSettings::NoError) {
            return Status::Fail("cannot write " + path);
        }
    }
    return Succeeded();
}

const Settings& ProgramSettings() {
    std::lock_guard<std::mutex> lock(programMutex);
    std::optional<Settings>& values = ProgramValues();
    if (!values) {
        const std::string path = ProgramPath().empty() ? DefaultSettingsPath() : ProgramPath();
        const SettingsRead read = ReadSettings(path);
        if (!read.problem.empty()) {
            std::fprintf(stderr, "%s: %s; using the default settings\n", kProgramName,
                         read.problem.c_str());
        }
        values = read.settings;
    }
    return *values;
}

bool SaveProgramSettings(const Settings& settings) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(programMutex);
        ProgramValues() = settings;
        path = ProgramPath().empty() ? DefaultSettingsPath() : ProgramPath();
    }
    const Status written = WriteSettings(path, settings);
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, written.error().c_str());
    }
    return written.ok();
}

namespace {

std::string ProgramSettingsPath() {
    std::lock_guard<std::mutex> lock(programMutex);
    return ProgramPath().empty() ? DefaultSettingsPath() : ProgramPath();
}

}  // namespace

std::string ProgramQuoteSource() {
    const QString file = QString::fromStdString(ProgramSettingsPath());
    if (!QFileInfo(file).isFile()) {
        return {};
    }
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(QLatin1String(kQuoteSourceKey)).toString().toStdString();
}

bool SaveProgramQuoteSource(const std::string& choice) {
    const std::string path = ProgramSettingsPath();
    const QString file = QString::fromStdString(path);
    bool written = QDir().mkpath(QFileInfo(file).absolutePath());
    if (written) {
        QSettings out(file, QSettings::IniFormat);
        out.setAtomicSyncRequired(true);
        out.setValue(QLatin1String(kQuoteSourceKey), QString::fromStdString(choice));
        out.sync();
        written = out.status() == QSettings::NoError;
    }
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", kProgramName, path.c_str());
    }
    return written;
}

void SetProgramSettingsPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(programMutex);
    ProgramPath() = path;
    ProgramValues().reset();
}

}  // namespace platform
