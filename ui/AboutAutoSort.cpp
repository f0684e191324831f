#include "ui/AboutAutoSort.h"

THelpAutoSort::THelpAutoSort(QWidget* parent) : QDialog(parent) {}

void THelpAutoSort::FormCreate() {}

void THelpAutoSort::FormActivate() {}
