#include "ui/HoldingsDialog.h"

#include "quote/Holdings.h"

namespace ui {

namespace {

std::vector<LineProblem> LotProblems(const std::string& text) {
    return LineProblemsOf(quote::ParseHoldings(text).errors);
}

const LineFileKind kHoldingsFile{
    "Edit Holdings",
    "One lot a line: SYMBOL QUANTITY [PRICE_PAID [CURRENCY] [YYYY-MM-DD]], as in \"IBM 100 150.25 "
    "2024-03-01\" or \"VOD.L 500 68.5 GBp\" (pence). The price paid is in the quote's currency "
    "unless the lot names its own. Several lines of a symbol are several lots; a negative "
    "quantity is a short position. Lines starting with # are comments.",
    "LotsEdit", "holdings", LotProblems};

}  // namespace

THoldingsForm::THoldingsForm(QWidget* parent)
    : TLineFileForm(parent, kHoldingsFile), LotsEdit(Editor) {}

}  // namespace ui
