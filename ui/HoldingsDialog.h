#pragma once

#include "ui/LineFileDialog.h"

namespace ui {

// "Edit Holdings": the holdings file beside a portfolio in the line file editor. Bad lines may be
// saved; the tab skips them.
class THoldingsForm : public TLineFileForm {
    Q_OBJECT

  public:
    explicit THoldingsForm(QWidget* parent);

    QPlainTextEdit* const LotsEdit;  // the lots, one a line
};

}  // namespace ui
