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
#include <QStringList>
#include <QTextBlock>

#include <string>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "quote/PortfolioReader.h"
#include "quote/PortfolioText.h"
#include "quote/QuoteTexts.h"
#include "ui/CreatePortForm1.h"
#include "ui/QuoteGrid.h"
#include "ui/StartupWindows.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kAttentionCaption = "Attention";
constexpr const char* kEditRefusedText =
    "Porfolio list currently open. Select Cancel or Save before editing another portfolio. ";
constexpr const char* kCreateRefusedText =
    "Porfolio list currently open. Select Cancel or Save before creating another portfolio. ";
constexpr const char* kSaveQuestion = "Are you sure you want to Save this portfolio list?";
constexpr const char* kNothingToSaveText =
    "No portfolio list is open, so there is nothing to save. Choose Edit Portfolio to open a "
    "list, or Create Portfolio to name a new one, then Save.";
constexpr const char* kCancelQuestion =
    "Are you sure you want to Cancel?  All work on this portfolio will  be lost if you click OK.";

constexpr const char* kFileFilter = "Text File (*.txt);;All (*)";

// Grid rows blanked when a tab's portfolio changes.
constexpr int kBlankedRows = 40;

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

constexpr const char* kNoSuchPortfolioText =
    "The portfolio %1 does not exist. Choose a file that "
    "does, or make it in the Portfolios tab first.";
constexpr const char* kNotAFileText = "%1 is not a portfolio file.";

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

// "Select Portfolio" of either tab: the chosen file's bare name goes into the tab's box and its
// folder is the tab's own (no other tab or the editor moves it); its change handlers blank the
// grid only when the file differs. A file that does not exist is refused with a box, and the
// tab keeps its portfolio. Then the pause.
void TFormQuote::SelectPortfolioInto(QLineEdit& box, QString& folder) {
    const QString path = ChooseFile();
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        if (!info.exists()) {
            platform::ShowMessage(quote::kErrorCaption,
                                  QString::fromLatin1(kNoSuchPortfolioText)
                                      .arg(QDir::toNativeSeparators(info.absoluteFilePath()))
                                      .toStdString());
        } else if (!info.isFile()) {
            platform::ShowMessage(quote::kErrorCaption,
                                  QString::fromLatin1(kNotAFileText)
                                      .arg(QDir::toNativeSeparators(info.absoluteFilePath()))
                                      .toStdString());
        } else {
            const QString name = info.fileName();
            const QString chosenFolder = info.absolutePath();
            const bool moved =
                QFileInfo(QFile::decodeName(PortfolioPath(box).c_str())).absoluteFilePath() !=
                info.absoluteFilePath();
            folder = chosenFolder;
            box.setToolTip(QDir::toNativeSeparators(info.absoluteFilePath()));
            if (name != box.text()) {
                box.setText(name);
            } else if (moved) {
                // The same name in another folder is another portfolio: what follows a change of
                // the box follows this one too.
                emit box.textChanged(box.text());
            }
        }
    }
    platform::SleepMs(PortfolioPauseMs);
}

std::string TFormQuote::PortfolioPath(const QLineEdit& box) const {
    const QString& folder = &box == Portfolio1 ? PortfolioFolder1 : PortfolioFolder;
    const QString name = box.text();
    const QString path =
        folder.isEmpty() || QDir::isAbsolutePath(name) ? name : QDir(folder).filePath(name);
    return QFile::encodeName(path).toStdString();
}

void TFormQuote::PortNameClick() {
    SelectPortfolioInto(*Portfolio, PortfolioFolder);
}

void TFormQuote::Button1Click() {
    SelectPortfolioInto(*Portfolio1, PortfolioFolder1);
}

// The quotes of the old portfolio no longer apply; the next load refills the grid. The table
// and the counts stay until then.
void TFormQuote::PortfolioChange() {
    QT1->BlankRows(kBlankedRows);
}

void TFormQuote::Portfolio1Change() {
    RT1->BlankRows(kBlankedRows);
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
    // The list's own folder; the tabs' portfolios stay where they were chosen.
    const QFileInfo chosen(path);
    const QString name = chosen.fileName();
    const QString folder = chosen.absolutePath();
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
    RichEdit2->setPlainText(QString::fromLocal8Bit(
        quote::EditorText(std::string_view(bytes.data(), static_cast<size_t>(bytes.size())))));
}

void TFormQuote::Button6Click() {
    if (ListOpen(*this)) {
        platform::ShowMessage(kAttentionCaption, kCreateRefusedText);
        return;
    }
    Made(*this, CreatePort1).exec();
}

// Saves into the folder the list was opened or created in, whatever the current folder is now.
void TFormQuote::Button7Click() {
    if (!ListOpen(*this)) {
        // Typed into the box without a list open, the text would otherwise go nowhere unsaid.
        platform::ShowMessage(kAttentionCaption, kNothingToSaveText);
        return;
    }
    if (platform::ShowMessage(kAttentionCaption, kSaveQuestion,
                              platform::MessageButtons::OkCancel) != platform::MessageAnswer::Ok) {
        return;
    }
    const QString folder = EditedFolder.isEmpty() ? QDir::currentPath() : EditedFolder;
    const QString path = QDir(folder).filePath(EditedPortfolio);
    const platform::Status saved =
        quote::SaveListSafely(QFile::encodeName(path).toStdString(),
                              RichEdit2->toPlainText().toLocal8Bit().toStdString());
    if (!saved) {
        const QString failure = QString::fromLocal8Bit(saved.error());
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

void TFormQuote::MarkPortfolioLines() {
    // Translucent, so that a mark reads on a light and a dark palette alike.
    static const QColor kMarkedLine(255, 60, 60, 64);
    QList<QTextEdit::ExtraSelection> marks;
    QStringList said;  // the box's tooltip says what each mark means
    for (const quote::PortfolioLineMark& mark :
         quote::MarkPortfolioLines(RichEdit2->toPlainText().toLocal8Bit().toStdString())) {
        said.append(
            QStringLiteral("Line %1: %2").arg(mark.line).arg(QString::fromStdString(mark.message)));
        const QTextBlock block = RichEdit2->document()->findBlockByNumber(mark.line - 1);
        if (!block.isValid()) {
            continue;
        }
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(block);
        selection.format.setBackground(kMarkedLine);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selection.format.setToolTip(QString::fromStdString(mark.message));
        marks.append(selection);
    }
    RichEdit2->setExtraSelections(marks);
    RichEdit2->setToolTip(said.join(QLatin1Char('\n')));
}

}  // namespace ui
