#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QTextEdit;

// Help on the automatic refresh of the quote tabs. Created once at start-up, hidden; closing it
// only hides it again.
class THelpRefresh : public QDialog {
    Q_OBJECT

  public:
    explicit THelpRefresh(QWidget* parent);

    QTextEdit* RichEdit1 = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();

  protected:
    bool event(QEvent* event) override;
};
