#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QTextEdit;

// Help on the automatic sort options. Created once at start-up, hidden; closing it only
// hides it again.
class THelpAutoSort : public QDialog {
    Q_OBJECT

  public:
    explicit THelpAutoSort(QWidget* parent);

    QTextEdit* RichEditAutoSort = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();

  protected:
    bool event(QEvent* event) override;
};
