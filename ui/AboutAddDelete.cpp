#include "ui/AboutAddDelete.h"

THelpAddSym::THelpAddSym(QWidget* parent) : QDialog(parent) {}

void THelpAddSym::FormCreate() {}

void THelpAddSym::FormActivate() {}
