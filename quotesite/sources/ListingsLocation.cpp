#include "quotesite/sources/ListingsLocation.h"

#include "quotesite/SiteConstants.h"

#include <QDir>
#include <QFileInfo>

namespace quotesite {

QString DefaultListingsPath(const QString& programDir) {
    const QDir dir(programDir);
    const QString name = QLatin1String(kListingsFileName);
    const QString candidates[] = {
        dir.filePath(name),
        dir.filePath(QStringLiteral("../share/ticklane/") + name),
        QStringLiteral(QUOTESITE_SOURCE_DIR "/") + name,
    };
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return QDir::cleanPath(candidate);
        }
    }
    return {};
}

}  // namespace quotesite
