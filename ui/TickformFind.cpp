#include "ui/Tickform.h"

void TFormQuote::Button2Click() {}
void TFormQuote::Button2Exit() {}
void TFormQuote::Edit2KeyDown(int) {}
void TFormQuote::Button3Click() {}
void TFormQuote::Alphabetically1Click() {}
void TFormQuote::byChange1Click() {}
void TFormQuote::About1Click() {}
void TFormQuote::AddingStockSymbols1Click() {}
void TFormQuote::Aboutautomaticrefreshfeature1Click() {}
void TFormQuote::Aboutautomaticsort1Click() {}
void TFormQuote::SoftwareLicenseAgreement1Click() {}
