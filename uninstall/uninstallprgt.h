#pragma once

#include <QWidget>

#include "platform/ExitStatus.h"

class QLabel;
class QPushButton;

// The uninstaller's one window: a question, a note, "Remove Ticklane" and "Cancel".
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label2 = nullptr;

  signals:
    // The uninstaller is done and the process should end with this status. main() ends the
    // application on it; tests record it.
    void Terminate(platform::ExitStatus exitStatus);

  public slots:
    void Button1Click();  // confirm, remove the installed files, "Finished"
    void Button2Click();  // cancel: nothing is deleted

  protected:
    void showEvent(QShowEvent* event) override;
};
