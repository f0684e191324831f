#pragma once

#include "ui/InfoDialog.h"

class QFrame;
class QTextEdit;

namespace ui {

// The software licence agreement of Ticklane and the notices of the libraries it uses. Created once
// at start-up, hidden; closing it only hides it again.
class TLicenseAgr : public InfoDialog {
    Q_OBJECT

  public:
    explicit TLicenseAgr(QWidget* parent);

    QTextEdit* RichEdit1 = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // The box's background and text, readable on the desktop's palette, light or dark.
    void ApplyColours();
};

}  // namespace ui
