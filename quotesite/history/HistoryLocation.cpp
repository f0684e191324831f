#include "quotesite/history/HistoryLocation.h"

#include "quotesite/SiteConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quotesite {

QString DefaultHistoryPath() {
    const QString name = QLatin1String(kHistoryFileName);
    // systemd names one folder per StateDirectory= entry, separated by colons.
    const QString state = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!state.isEmpty()) {
        return QDir(state).filePath(name);
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath(QLatin1String(kHistoryDataFolder) + QLatin1Char('/') + name);
}

platform::Status MakeHistoryFolder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        return platform::Status::Fail("cannot create the folder " + folder.toStdString());
    }
    return platform::Succeeded();
}

}  // namespace quotesite
