#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// "Price Alerts": edits the alerts file beside a portfolio in a plain text box, marks every line
// that cannot be read and says why (a list that scrolls, so the rules keep at least ten lines of
// room), and saves with Save (safely: a failed save loses nothing) or
// leaves the file alone with Cancel. Bad lines may be saved; the checks skip them.
class TAlertsForm : public QDialog {
    Q_OBJECT

  public:
    explicit TAlertsForm(QWidget* parent);

    QLabel* FileLabel = nullptr;
    QPlainTextEdit* RulesEdit = nullptr;
    QPlainTextEdit* ErrorsList = nullptr;  // the bad lines and why; hidden when there are none
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Loads the file (an empty box when there is none yet) to edit it.
    void Open(const QString& path);
    const QString& Path() const { return path_; }

  public slots:
    void SaveButtonClick();
    void CancelButtonClick();
    void RulesChanged();  // marks the lines that cannot be read

  private:
    QString path_;
};

}  // namespace ui
