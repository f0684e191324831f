#pragma once

#include <QDialog>

class QFrame;
class QTextEdit;

// Help on adding and deleting the symbols of a portfolio.
class THelpAddSym : public QDialog {
    Q_OBJECT

  public:
    explicit THelpAddSym(QWidget* parent);

    QTextEdit* RichEditAddSym = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();
};
