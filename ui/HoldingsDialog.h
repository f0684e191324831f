#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// "Edit Holdings": edits the holdings file beside a portfolio in a plain text box, marks every
// line that cannot be read and says why, and saves with Save (safely: a failed save loses
// nothing) or leaves the file alone with Cancel. Bad lines may be saved; the tab skips them.
class THoldingsForm : public QDialog {
    Q_OBJECT

  public:
    explicit THoldingsForm(QWidget* parent);

    QLabel* FileLabel = nullptr;
    QPlainTextEdit* LotsEdit = nullptr;
    QLabel* ErrorsLabel = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Loads the file (an empty box when there is none yet) to edit it.
    void Open(const QString& path);
    const QString& Path() const { return path_; }

  public slots:
    void SaveButtonClick();
    void CancelButtonClick();
    void LotsChanged();  // marks the lines that cannot be read

  private:
    QString path_;
};

}  // namespace ui
