#pragma once

#include "ui/InfoDialog.h"

class QFrame;
class QLabel;

namespace ui {

// The About box: product name, version and where the quotes come from. Created once at
// start-up, hidden; closing it only hides it again.
class TAboutForm : public InfoDialog {
    Q_OBJECT

  public:
    explicit TAboutForm(QWidget* parent);

    QLabel* AboutFormText1 = nullptr;  // product name
    QLabel* AboutFormText2 = nullptr;  // version
    QLabel* AboutFormText4 = nullptr;  // where the data come from
    QFrame* Bevel1 = nullptr;

    // Names the source of the last load in the line about where stock data come from.
    void SetSource(const QString& source);

  public slots:
    void FormCreate();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void ApplyColours();
};

}  // namespace ui
