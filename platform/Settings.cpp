#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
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
constexpr const char* kResizableKey = "Display/ResizableWindow";
constexpr const char* kTodayColumnKey = "Display/TodayColumn";
constexpr const char* kChartWindowKey = "Display/ChartWindow";
constexpr const char* kQuoteSourceKey = "Quotes/Source";
constexpr const char* kHoldingsCurrencyKey = "Holdings/Currency";
constexpr int kCurrencyCodeChars = 3;

// Every option is a yes or no; this is where each one lives in the file.
struct BoolOption {
    const char* key;
    bool Settings::*field;
};
constexpr BoolOption kBoolOptions[] = {
    {kColourBlindKey, &Settings::colourBlindPalette}, {kStaleKey, &Settings::markStaleQuotes},
    {kHoldingsKey, &Settings::holdingsTab},           {kResizableKey, &Settings::resizableWindow},
    {kTodayColumnKey, &Settings::todayColumn},        {kChartWindowKey, &Settings::chartWindow},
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

// A currency code as the settings keep it: three letters (a minor unit keeps its lower case).
bool IsCurrencyCode(const QString& code) {
    return code.size() == kCurrencyCodeChars && std::all_of(code.begin(), code.end(), [](QChar c) {
               return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
           });
}

}  // namespace

std::string DefaultSettingsPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (folder + QLatin1Char('/') + QLatin1String(kFolderName) + QLatin1Char('/') +
            QLatin1String(kFileName))
        .toStdString();
}

Result<Settings> ReadSettings(const std::string& path) {
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists()) {
        return Result<Settings>::Ok({});
    }
    if (!info.isFile() || !info.isReadable()) {
        return Result<Settings>::Fail("cannot read " + path);
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() == QSettings::FormatError) {
        return Result<Settings>::Fail(path + " is not a settings file");
    }
    if (settings.status() != QSettings::NoError) {
        return Result<Settings>::Fail("cannot read " + path);
    }
    Settings read;
    for (const BoolOption& option : kBoolOptions) {
        const QString key = QLatin1String(option.key);
        if (!settings.contains(key)) {
            continue;
        }
        const std::optional<bool> value = ReadBool(settings.value(key));
        if (!value) {
            // One bad value makes the whole file suspect: every option keeps its default.
            return Result<Settings>::Fail(path + ": " + option.key + " must be true or false");
        }
        read.*option.field = *value;
    }
    if (settings.contains(QLatin1String(kHoldingsCurrencyKey))) {
        const QString code = settings.value(QLatin1String(kHoldingsCurrencyKey)).toString();
        if (!code.isEmpty() && !IsCurrencyCode(code)) {
            return Result<Settings>::Fail(path + ": " + kHoldingsCurrencyKey +
                                          " must be a currency code such as USD");
        }
        read.holdingsCurrency = code.toStdString();
    }
    return Result<Settings>::Ok(read);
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
        if (settings.holdingsCurrency.empty()) {
            out.remove(QLatin1String(kHoldingsCurrencyKey));
        } else {
            out.setValue(QLatin1String(kHoldingsCurrencyKey),
                         QString::fromStdString(settings.holdingsCurrency));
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
        const Result<Settings> read = ReadSettings(path);
        if (!read) {
            std::fprintf(stderr, "%s: %s; using the default settings\n", kProgramName,
                         read.error().c_str());
        }
        values = read ? read.value() : Settings{};
    }
    return *values;
}

Status SaveProgramSettings(const Settings& settings) {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(programMutex);
        ProgramValues() = settings;
        path = ProgramPath().empty() ? DefaultSettingsPath() : ProgramPath();
    }
    return WriteSettings(path, settings);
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

Status SaveProgramQuoteSource(const std::string& choice) {
    const std::string path = ProgramSettingsPath();
    const QString file = QString::fromStdString(path);
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        return Status::Fail("cannot make the folder of " + path);
    }
    QSettings out(file, QSettings::IniFormat);
    out.setAtomicSyncRequired(true);
    out.setValue(QLatin1String(kQuoteSourceKey), QString::fromStdString(choice));
    out.sync();
    if (out.status() != QSettings::NoError) {
        return Status::Fail("cannot write " + path);
    }
    return Succeeded();
}

void SetProgramSettingsPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(programMutex);
    ProgramPath() = path;
    ProgramValues().reset();
}

}  // namespace platform
