// The quote site's folders depend one way: main.cpp on http/, http/ on pages/ and history/,
// those on sources/, and all of them on the files at the top (constants, clock, log, options).
// An include against that direction would make a circle again.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace {

// The layer of a file by its folder under quotesite/: higher layers may include lower ones.
int LayerOf(const QString& relative) {
    if (relative == QLatin1String("main.cpp")) {
        return 4;
    }
    if (relative.startsWith(QLatin1String("http/"))) {
        return 3;
    }
    // The day's path stands beside the page writers: neither knows the other.
    if (relative.startsWith(QLatin1String("pages/")) ||
        relative.startsWith(QLatin1String("history/"))) {
        return 2;
    }
    if (relative.startsWith(QLatin1String("sources/"))) {
        return 1;
    }
    return relative.contains(QLatin1Char('/')) ? -1 : 0;
}

TEST(QuoteSiteLayers, NoFolderIncludesOneAboveIt) {
    const QString root = QStringLiteral(TICKLANE_SOURCE_DIR "/quotesite/");
    const QRegularExpression include(QStringLiteral("^#include \"quotesite/([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    int files = 0;
    QDirIterator walk(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = path.mid(root.size());
        const int layer = LayerOf(relative);
        ASSERT_GE(layer, 0) << "a folder of no layer: " << relative.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = include.globalMatch(text); it.hasNext();) {
            const QString included = it.next().captured(1);
            const int below = LayerOf(included);
            const bool sideways = below == layer && below == 2 &&
                                  included.section(QLatin1Char('/'), 0, 0) !=
                                      relative.section(QLatin1Char('/'), 0, 0);
            EXPECT_TRUE(below <= layer && !sideways)
                << relative.toStdString() << " includes quotesite/" << included.toStdString();
        }
        ++files;
    }
    EXPECT_GT(files, 50);
}

}  // namespace
