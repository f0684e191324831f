#pragma once

#include "ui/InfoDialog.h"

class QFrame;
class QTextEdit;

namespace ui {

// Help on the automatic refresh of the quote tabs. Created once at start-up, hidden; closing it
// only hides it again.
class THelpRefresh : public InfoDialog {
    Q_OBJECT

  public:
    explicit THelpRefresh(QWidget* parent);

    QTextEdit* RichEdit1 = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
};

}  // namespace ui
