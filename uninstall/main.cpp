#include <QApplication>

#include "platform/MessageBox.h"
#include "ui/GuardedApplication.h"
#include "uninstall/MessageBoxHandler.h"
#include "uninstall/uninstallprgt.h"

using ui::GuardedApplication;

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    TForm1 Form1;
    platform::SetMessageHandler(uninstall::MakeMessageBoxHandler(&Form1));
    // Ending on request leaves the event loop at once with the uninstaller's status; closing
    // the window from its title bar ends the loop normally with 0.
    QObject::connect(&Form1, &TForm1::Terminate, &app, [](platform::ExitStatus exitStatus) {
        QCoreApplication::exit(platform::ToInt(exitStatus));
    });
    Form1.show();
    const int status = app.exec();
    platform::SetMessageHandler(nullptr);
    return status;
}
