#pragma once

#include "ui/InfoDialog.h"

class QFrame;
class QTextEdit;

namespace ui {

// Help on the automatic sort options. Created once at start-up, hidden; closing it only
// hides it again.
class THelpAutoSort : public InfoDialog {
    Q_OBJECT

  public:
    explicit THelpAutoSort(QWidget* parent);

    QTextEdit* RichEditAutoSort = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
};

}  // namespace ui
