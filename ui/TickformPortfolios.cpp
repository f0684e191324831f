// Portfolio files: the "Select Portfolio" commands of both quote tabs, the blanking of a grid
// when its portfolio changes, and the list editor of the "Portfolios" tab.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

#include <string>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "quote/QuoteTexts.h"
#include "ui/CreatePortForm1.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kAttentionCaption = "Attention";
constexpr const char* kEditRefusedText =
    "Porfolio list currently open. Select Cancel or Save before editing another portfolio. ";
constexpr const char* kCreateRefusedText =
    "Porfolio list currently open. Select Cancel or Save before creating another portfolio. ";
constexpr const char* kSaveQuestion = "Are you sure you want to Save this portfolio list?";
constexpr const char* kCancelQuestion =
    "Are you sure you want to Cancel?  All work on this portfolio will  be lost if you click OK.";

constexpr const char* kFileFilter = "Text File (*.txt);;All (*)";

// Grid rows blanked when a tab's portfolio changes.
constexpr int kBlankedRows = 40;
constexpr int kGapColumn = 3;  // QT1's always-empty column

// The editor reads a file in pieces of at most this many characters, like a line reader with
// an 80-character buffer; a longer line comes as several pieces.
constexpr int kReadPieceLength = 79;

bool ListOpen(const TFormQuote& form) {
    return !form.StaticText12->isHidden();
}

void CloseList(TFormQuote& form) {
    form.RichEdit2->clear();
    form.RichEdit3->hide();
    form.StaticText12->hide();
}

void ShowListOpen(TFormQuote& form) {
    form.StaticText12->setText(form.EditedPortfolio);
    form.StaticText12->adjustSize();
    form.StaticText12->show();
    form.RichEdit3->show();
}

// A choice in a file dialog makes the chosen file's folder the current one, as the portfolio
// names are bare file names looked up there. Returns the bare name.
QString TakeChosenFile(const QString& path) {
    const QFileInfo info(path);
    QDir::setCurrent(info.absolutePath());
    return info.fileName();
}

// Lines of a portfolio file as the editor shows them: a piece that is empty or starts with a
// blank is left out; the line break goes, and with it one blank directly before it.
QStringList EditorLines(const QByteArray& bytes) {
    QStringList lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = pos;
        bool broken = false;
        while (end < bytes.size() && end - pos < kReadPieceLength) {
            if (bytes[end++] == '\n') {
                broken = true;
                break;
            }
        }
        QByteArray piece = bytes.mid(pos, end - pos);
        pos = end;
        if (broken) {
            piece.chop(1);
            if (piece.endsWith('\r')) {
                piece.chop(1);
            }
        }
        if (piece.isEmpty() || piece.startsWith(' ')) {
            continue;
        }
        if (broken && piece.endsWith(' ')) {
            piece.chop(1);
        }
        lines.append(QString::fromLocal8Bit(piece));
    }
    return lines;
}

// The editor's lines as the file gets them, each followed by a line feed.
QByteArray FileBytes(const QPlainTextEdit& editor) {
    const QString text = editor.toPlainText();
    if (text.isEmpty()) {
        return {};
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) {
        lines.removeLast();
    }
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLocal8Bit();
        bytes += '\n';
    }
    return bytes;
}

// Writes the list beside a temporary copy and renames it over the old one, so a failure at any
// step leaves the old list as it was. Returns an empty text or the reason of the failure.
QString SaveListSafely(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // The final flush is checked here: commit() does not notice a failure of that flush and
    // would rename a cut-short file over the list.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

void BlankGridRows(QuoteGrid& grid, bool skipGapColumn) {
    grid.SetRowCount(kBlankedRows);
    grid.SetRow(0);
    for (int row = 0; row < kBlankedRows; ++row) {
        for (int column = 0; column < QuoteGrid::kColumnCount; ++column) {
            if (!(skipGapColumn && column == kGapColumn)) {
                grid.SetCell(column, row, QString());
            }
        }
        if (row < kBlankedRows - 1) {
            grid.SetRow(row + 1);
        }
    }
    grid.SetRow(0);
}

}  // namespace

void TFormQuote::SetUpFileChooser() {
    if (!ChooseFile) {
        // An open dialog that also takes the name of a file that does not exist yet: such a
        // name becomes the selected portfolio, and its load reports the missing file.
        ChooseFile = [this] {
            QFileDialog dialog(this, QString(), QDir::currentPath(),
                               QString::fromLatin1(kFileFilter));
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::AnyFile);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                return QString();
            }
            return dialog.selectedFiles().constFirst();
        };
    }
}

void TFormQuote::PortNameClick() {
    const QString path = ChooseFile();
    if (!path.isEmpty()) {
        const QString name = TakeChosenFile(path);
        if (name != Portfolio->text()) {
            Portfolio->setText(name);
        }
    }
    platform::SleepMs(PortfolioPauseMs);
}

void TFormQuote::Button1Click() {
    const QString path = ChooseFile();
    if (!path.isEmpty()) {
        const QString name = TakeChosenFile(path);
        if (name != Portfolio1->text()) {
            Portfolio1->setText(name);
        }
    }
    platform::SleepMs(PortfolioPauseMs);
}

// The quotes of the old portfolio no longer apply; the next load refills the grid. The table
// and the counts stay until then.
void TFormQuote::PortfolioChange() {
    BlankGridRows(*QT1, true);
}

void TFormQuote::Portfolio1Change() {
    BlankGridRows(*RT1, false);
}

void TFormQuote::Button5Click() {
    if (ListOpen(*this)) {
        platform::ShowMessage(kAttentionCaption, kEditRefusedText);
        return;
    }
    RichEdit2->clear();
    const QString path = ChooseFile();
    if (path.isEmpty()) {
        return;
    }
    const QString name = TakeChosenFile(path);
    const QString folder = QDir::currentPath();
    // Read only: the editor never writes through this handle, and a read-only list can be
    // viewed (its Save then reports that it cannot be written).
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(quote::kErrorCaption,
                              QStringLiteral("The portfolio %1 cannot be opened: %2")
                                  .arg(name, file.errorString())
                                  .toStdString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        platform::ShowMessage(quote::kErrorCaption,
                              QStringLiteral("The portfolio %1 cannot be read: %2")
                                  .arg(name, file.errorString())
                                  .toStdString());
        return;
    }
    file.close();
    EditedPortfolio = name;
    EditedFolder = folder;
    ShowListOpen(*this);
    for (const QString& line : EditorLines(bytes)) {
        RichEdit2->appendPlainText(line);
    }
}

void TFormQuote::Button6Click() {
    if (ListOpen(*this)) {
        platform::ShowMessage(kAttentionCaption, kCreateRefusedText);
        return;
    }
    if (CreatePort1 != nullptr) {
        CreatePort1->exec();
    }
}

// Saves into the folder the list was opened or created in, whatever the current folder is now.
void TFormQuote::Button7Click() {
    if (!ListOpen(*this)) {
        return;
    }
    if (platform::ShowMessage(kAttentionCaption, kSaveQuestion,
                              platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok) {
        return;
    }
    const QString folder = EditedFolder.isEmpty() ? QDir::currentPath() : EditedFolder;
    const QString path = QDir(folder).filePath(EditedPortfolio);
    const QString failure = SaveListSafely(path, FileBytes(*RichEdit2));
    if (!failure.isEmpty()) {
        platform::ShowMessage(
            quote::kErrorCaption,
            QStringLiteral("The portfolio list could not be saved as %1: %2. The list is still "
                           "open; the file on disk is unchanged.")
                .arg(path, failure)
                .toStdString());
        return;
    }
    CloseList(*this);
}

void TFormQuote::Button8Click() {
    if (!ListOpen(*this)) {
        return;
    }
    if (platform::ShowMessage(kAttentionCaption, kCancelQuestion,
                              platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok) {
        return;
    }
    CloseList(*this);
}

}  // namespace ui
