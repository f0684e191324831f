#include "ui/Tickform.h"

void TFormQuote::SetUpRefreshLists() {}
void TFormQuote::CheckBoxClick() {}
void TFormQuote::ComboBoxChange() {}
void TFormQuote::TimerTimer() {}
void TFormQuote::CheckBox3Click() {}
void TFormQuote::ComboBox1Change() {}
void TFormQuote::Timer1Timer() {}
