#pragma once

#include "ui/LineFileDialog.h"

namespace ui {

// "Price Alerts": the alerts file beside a portfolio in the line file editor. Bad lines may be
// saved; the checks skip them.
class TAlertsForm : public TLineFileForm {
    Q_OBJECT

  public:
    explicit TAlertsForm(QWidget* parent);

    QPlainTextEdit* const RulesEdit;  // the rules, one a line
};

}  // namespace ui
