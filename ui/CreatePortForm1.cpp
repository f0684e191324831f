#include "ui/CreatePortForm1.h"

#include "ui/Tickform.h"

TCreatePort1::TCreatePort1(TFormQuote& form, QWidget* parent) : QDialog(parent), form_(form) {}

void TCreatePort1::Button1Click() {}

void TCreatePort1::Button2Click() {}
