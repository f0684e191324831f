#include "ui/LineFileDialog.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <utility>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "quote/QuoteTexts.h"

namespace ui {

namespace {

constexpr QSize kSize{480, 360};
const QColor kBadLineColour(255, 220, 220);
constexpr int kEditorLinesAtLeast = 10;  // the editor never shrinks below these
constexpr int kErrorLinesAtMost = 4;     // a longer list of bad lines scrolls

// The height of a plain text box that shows the given number of lines.
int HeightForLines(const QPlainTextEdit& box, int lines) {
    const int margin = static_cast<int>(box.document()->documentMargin());
    return lines * box.fontMetrics().lineSpacing() + 2 * margin + 2 * box.frameWidth();
}

}  // namespace

QString SkippedLinesText(const std::vector<LineProblem>& problems) {
    QStringList lines;
    for (const LineProblem& problem : problems) {
        lines.append(QStringLiteral("Line %1: %2 (skipped)")
                         .arg(problem.line)
                         .arg(QString::fromStdString(problem.message)));
    }
    return lines.join(QLatin1Char('\n'));
}

TLineFileForm::TLineFileForm(QWidget* parent, LineFileKind kind)
    : QDialog(parent), kind_(std::move(kind)) {
    setWindowTitle(QString::fromLatin1(kind_.caption));
    resize(kSize);
    auto* layout = new QVBoxLayout(this);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    layout->addWidget(FileLabel);
    auto* help = new QLabel(QString::fromLatin1(kind_.help), this);
    help->setWordWrap(true);
    layout->addWidget(help);
    Editor = new QPlainTextEdit(this);
    Editor->setObjectName(QString::fromLatin1(kind_.editorName));
    Editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    Editor->setMinimumHeight(HeightForLines(*Editor, kEditorLinesAtLeast));
    layout->addWidget(Editor, 1);
    ErrorsList = new QPlainTextEdit(this);
    ErrorsList->setObjectName(QStringLiteral("ErrorsList"));
    ErrorsList->setReadOnly(true);
    ErrorsList->setFrameShape(QFrame::NoFrame);
    ErrorsList->setBackgroundRole(QPalette::Window);
    ErrorsList->viewport()->setAutoFillBackground(false);
    ErrorsList->setFixedHeight(HeightForLines(*ErrorsList, kErrorLinesAtMost));
    ErrorsList->hide();
    layout->addWidget(ErrorsList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SaveButton = new QPushButton(QStringLiteral("&Save"), this);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(SaveButton, &QPushButton::clicked, this, &TLineFileForm::SaveButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TLineFileForm::CancelButtonClick);
    connect(Editor, &QPlainTextEdit::textChanged, this, &TLineFileForm::LinesChanged);
}

void TLineFileForm::Open(const QString& path) {
    path_ = path;
    FileLabel->setText(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    QString text;
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromLocal8Bit(file.readAll());
    }
    Editor->setPlainText(text);
    LinesChanged();
}

void TLineFileForm::LinesChanged() {
    const std::vector<LineProblem> problems =
        kind_.check(Editor->toPlainText().toLocal8Bit().toStdString());
    QList<QTextEdit::ExtraSelection> marks;
    for (const LineProblem& problem : problems) {
        const QTextBlock block = Editor->document()->findBlockByNumber(problem.line - 1);
        if (block.isValid()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            mark.format.setBackground(kBadLineColour);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            mark.format.setToolTip(QString::fromStdString(problem.message));
            marks.append(mark);
        }
    }
    Editor->setExtraSelections(marks);
    ErrorsList->setPlainText(SkippedLinesText(problems));
    ErrorsList->setVisible(!problems.empty());
}

void TLineFileForm::SaveButtonClick() {
    QByteArray bytes = Editor->toPlainText().toLocal8Bit();
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        bytes += '\n';
    }
    const platform::Status saved =
        platform::SaveFileSafely(QFile::encodeName(path_).toStdString(), bytes.toStdString());
    if (!saved) {
        platform::ShowMessage(
            quote::kErrorCaption,
            QStringLiteral("The %1 could not be saved as %2: %3. The file "
                           "on disk is unchanged.")
                .arg(QString::fromLatin1(kind_.what), path_, QString::fromLocal8Bit(saved.error()))
                .toStdString());
        return;
    }
    accept();
}

void TLineFileForm::CancelButtonClick() {
    reject();
}

}  // namespace ui
