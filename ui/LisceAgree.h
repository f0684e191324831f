#pragma once

#include <QDialog>

class QFrame;
class QTextEdit;

// The software licence agreement.
class TLicenseAgr : public QDialog {
    Q_OBJECT

  public:
    explicit TLicenseAgr(QWidget* parent);

    QTextEdit* RichEdit1 = nullptr;
    QFrame* Bevel1 = nullptr;

  public slots:
    void FormCreate();
    void FormActivate();
};
