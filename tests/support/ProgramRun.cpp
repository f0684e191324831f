#include "support/ProgramRun.h"

#include <QProcess>

namespace testsupport {

RunSetting InFolder(const std::string& folder, const std::string& input) {
    RunSetting setting;
    setting.folder = folder;
    setting.input = input;
    return setting;
}

ProgramRun RunHeadless(const QString& program, const QStringList& arguments,
                       const RunSetting& setting) {
    QProcess process;
    if (!setting.folder.empty()) {
        process.setWorkingDirectory(QString::fromStdString(setting.folder));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "TICKLANE_QUOTE_HOST", "CREDENTIALS_DIRECTORY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    for (const QString& name : setting.environment.keys()) {
        environment.insert(name, setting.environment.value(name));
    }
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!setting.input.empty()) {
        process.write(setting.input.data(), static_cast<qint64>(setting.input.size()));
    }
    process.closeWriteChannel();
    ProgramRun run;
    if (!process.waitForFinished(setting.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

}  // namespace testsupport
