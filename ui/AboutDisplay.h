#pragma once

#include <QDialog>

class QFrame;
class QLabel;

// The About box: product name, version and where the quotes come from.
class TAboutForm : public QDialog {
    Q_OBJECT

  public:
    explicit TAboutForm(QWidget* parent);

    QLabel* AboutFormText1 = nullptr;
    QLabel* AboutFormText2 = nullptr;
    QLabel* AboutFormText4 = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();
};
