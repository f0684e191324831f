#pragma once

#include <QDialog>

class QFrame;
class QTextEdit;

// Help on the automatic sort options.
class THelpAutoSort : public QDialog {
    Q_OBJECT

  public:
    explicit THelpAutoSort(QWidget* parent);

    QTextEdit* RichEditAutoSort = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();
};
