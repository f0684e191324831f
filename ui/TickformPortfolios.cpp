#include "ui/Tickform.h"

void TFormQuote::BuildPortfoliosPage() {}
void TFormQuote::PortNameClick() {}
void TFormQuote::Button1Click() {}
void TFormQuote::PortfolioChange() {}
void TFormQuote::Portfolio1Change() {}
void TFormQuote::Button5Click() {}
void TFormQuote::Button6Click() {}
void TFormQuote::Button7Click() {}
void TFormQuote::Button8Click() {}
