#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/SanitizerSymbols.h"

// Every test program runs with a real (offscreen) QApplication, so worker threads can hand
// work to the window thread exactly as in the program.
int main(int argc, char** argv) {
    if (!testsupport::SanitizerNamesFunctions(argv[0])) {
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The tests, and the programs they start, never read or write the user's settings file.
    QTemporaryDir configHome;
    if (configHome.isValid()) {
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    }
    // A session without a runtime folder (CI, a chroot) would have Qt warn of it in every
    // program; a private one (QTemporaryDir makes it the owner's alone) keeps the output clean.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid()) {
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit());
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
