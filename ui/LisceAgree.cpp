#include "ui/LisceAgree.h"

TLicenseAgr::TLicenseAgr(QWidget* parent) : QDialog(parent) {}

void TLicenseAgr::FormCreate() {}

void TLicenseAgr::FormActivate() {}
