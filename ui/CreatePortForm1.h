#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {

class TFormQuote;

// "Create Portfolio": asks for the name of a new portfolio list and opens it, still empty, in
// the window's editor. The file itself comes into being when the list is saved.
class TCreatePort1 : public QDialog {
    Q_OBJECT

  public:
    TCreatePort1(TFormQuote& form, QWidget* parent);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // Cancel

  public slots:
    void Button1Click();
    void Button2Click();

  private:
    TFormQuote& form_;
};

}  // namespace ui
