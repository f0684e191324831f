#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {

// A line of an edited file that cannot be read, and why.
struct LineProblem {
    int line = 0;  // from 1
    std::string message;
};

// The problems of a reader's line errors (any type with `line` and `message`).
template <typename Errors>
std::vector<LineProblem> LineProblemsOf(const Errors& errors) {
    std::vector<LineProblem> problems;
    for (const auto& error : errors) {
        problems.push_back({error.line, error.message});
    }
    return problems;
}

// "Line N: why (skipped)", one line each, as the editor and the Holdings tab list them.
QString SkippedLinesText(const std::vector<LineProblem>& problems);

// What one kind of line file needs of its editor.
struct LineFileKind {
    const char* caption;     // the dialog's title
    const char* help;        // one paragraph above the editor
    const char* editorName;  // the editor's object name
    const char* what;        // in the failed-save box: "The <what> could not be saved as ..."
    std::function<std::vector<LineProblem>(const std::string& text)> check;
};

// Edits a file of one entry a line (alert rules, holdings lots) beside a portfolio in a plain
// text box, marks every line that cannot be read and says why (a list that scrolls, so the
// editor keeps at least ten lines of room), and saves with Save (safely: a failed save loses
// nothing) or leaves the file alone with Cancel. Bad lines may be saved; their readers skip them.
class TLineFileForm : public QDialog {
    Q_OBJECT

  public:
    TLineFileForm(QWidget* parent, LineFileKind kind);

    QLabel* FileLabel = nullptr;
    QPlainTextEdit* Editor = nullptr;
    QPlainTextEdit* ErrorsList = nullptr;  // the bad lines and why; hidden when there are none
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Loads the file (an empty box when there is none yet) to edit it.
    void Open(const QString& path);
    const QString& Path() const { return path_; }

  public slots:
    void SaveButtonClick();
    void CancelButtonClick();
    void LinesChanged();  // marks the lines that cannot be read

  private:
    LineFileKind kind_;
    QString path_;
};

}  // namespace ui
