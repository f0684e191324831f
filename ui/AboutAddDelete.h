#pragma once

#include "ui/InfoDialog.h"

class QFrame;
class QTextEdit;

namespace ui {

// Help on adding symbols to a portfolio and deleting them. Created once at start-up, hidden;
// closing it only hides it again.
class THelpAddSym : public InfoDialog {
    Q_OBJECT

  public:
    explicit THelpAddSym(QWidget* parent);

    QTextEdit* RichEditAddSym = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
};

}  // namespace ui
