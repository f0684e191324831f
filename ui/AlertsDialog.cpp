/*
 * Sets up the line file editor for alert rules: its caption, its hint and a check that runs the
 * text through the rule parser.
 */
#include "ui/AlertsDialog.h"

#include "quote/PriceAlerts.h"

namespace ui {

namespace {

std::vector<LineProblem> AlertProblems(const std::string& text) {
    return LineProblemsOf(quote::ParseAlertRules(text).errors);
}

const LineFileKind kAlertsFile{
    "Price Alerts",
    "One rule a line: SYMBOL above PRICE, SYMBOL below PRICE, or SYMBOL move PERCENT "
    "(a change beyond PERCENT either way). Lines starting with # are comments.",
    "RulesEdit", "alerts", AlertProblems};

}  // namespace

// The base is constructed first, so Editor can be taken over here.
TAlertsForm::TAlertsForm(QWidget* parent) : TLineFileForm(parent, kAlertsFile), RulesEdit(Editor) {}

}  // namespace ui
