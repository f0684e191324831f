#include "ui/AboutAutoRf.h"

THelpRefresh::THelpRefresh(QWidget* parent) : QDialog(parent) {}

void THelpRefresh::FormCreate() {}

void THelpRefresh::FormActivate() {}
