/*
 * Builds the callback that shows a platform message request as a modal box and turns the button
 * chosen into an answer.
 */
#include "uninstall/MessageBoxHandler.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace uninstall {

platform::MessageHandler MakeMessageBoxHandler(QWidget* owner) {
    // The handler may outlive the window: the QPointer then reads null and the box opens without a
    // parent.
    QPointer<QWidget> parent(owner);
    return [parent](const platform::MessageRequest& request) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.caption),
                        QString::fromStdString(request.text), QMessageBox::Ok, parent.data());
        if (request.buttons == platform::MessageButtons::OkCancel) {
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Cancel);
        }
        // With Ok alone, Escape also returns Ok.
        return box.exec() == QMessageBox::Ok ? platform::MessageAnswer::Ok
                                             : platform::MessageAnswer::Cancel;
    };
}

}  // namespace uninstall
