#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QTextEdit;

// Help on adding symbols to a portfolio and deleting them. Created once at start-up, hidden;
// closing it only hides it again.
class THelpAddSym : public QDialog {
    Q_OBJECT

  public:
    explicit THelpAddSym(QWidget* parent);

    QTextEdit* RichEditAddSym = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();

  protected:
    bool event(QEvent* event) override;
};
