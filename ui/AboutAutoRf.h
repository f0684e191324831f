#pragma once

#include <QDialog>

class QFrame;
class QTextEdit;

// Help on the automatic refresh of the quote tabs.
class THelpRefresh : public QDialog {
    Q_OBJECT

  public:
    explicit THelpRefresh(QWidget* parent);

    QTextEdit* RichEdit1 = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();
};
