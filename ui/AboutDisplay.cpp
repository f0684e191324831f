#include "ui/AboutDisplay.h"

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {}

void TAboutForm::FormCreate() {}

void TAboutForm::FormActivate() {}
