#include <QApplication>

#include <gtest/gtest.h>

// Every test program runs with a real (offscreen) QApplication, so worker threads can hand
// work to the window thread exactly as in the program.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
