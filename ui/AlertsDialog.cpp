#include "ui/AlertsDialog.h"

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

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "quote/PriceAlerts.h"
#include "quote/QuoteTexts.h"

namespace ui {

namespace {

constexpr const char* kCaption = "Price Alerts";
constexpr const char* kHelp =
    "One rule a line: SYMBOL above PRICE, SYMBOL below PRICE, or SYMBOL move PERCENT "
    "(a change beyond PERCENT either way). Lines starting with # are comments.";
constexpr QSize kSize{480, 360};
const QColor kBadLineColour(255, 220, 220);
constexpr int kRulesLinesAtLeast = 10;  // the editor never shrinks below these
constexpr int kErrorLinesAtMost = 4;    // a longer list of bad lines scrolls

// The height of a plain text box that shows the given number of lines.
int HeightForLines(const QPlainTextEdit& box, int lines) {
    const int margin = static_cast<int>(box.document()->documentMargin());
    return lines * box.fontMetrics().lineSpacing() + 2 * margin + 2 * box.frameWidth();
}

}  // namespace

TAlertsForm::TAlertsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(kSize);
    auto* layout = new QVBoxLayout(this);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    layout->addWidget(FileLabel);
    auto* help = new QLabel(QString::fromLatin1(kHelp), this);
    help->setWordWrap(true);
    layout->addWidget(help);
    RulesEdit = new QPlainTextEdit(this);
    RulesEdit->setObjectName(QStringLiteral("RulesEdit"));
    RulesEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    RulesEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    RulesEdit->setMinimumHeight(HeightForLines(*RulesEdit, kRulesLinesAtLeast));
    layout->addWidget(RulesEdit, 1);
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
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(SaveButton, &QPushButton::clicked, this, &TAlertsForm::SaveButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TAlertsForm::CancelButtonClick);
    connect(RulesEdit, &QPlainTextEdit::textChanged, this, &TAlertsForm::RulesChanged);
}

void TAlertsForm::Open(const QString& path) {
    path_ = path;
    FileLabel->setText(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    QString text;
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromLocal8Bit(file.readAll());
    }
    RulesEdit->setPlainText(text);
    RulesChanged();
}

void TAlertsForm::RulesChanged() {
    const quote::AlertRules read =
        quote::ParseAlertRules(RulesEdit->toPlainText().toLocal8Bit().toStdString());
    QList<QTextEdit::ExtraSelection> marks;
    QStringList lines;
    for (const quote::AlertLineError& error : read.errors) {
        const QTextBlock block = RulesEdit->document()->findBlockByNumber(error.line - 1);
        if (block.isValid()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            mark.format.setBackground(kBadLineColour);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            mark.format.setToolTip(QString::fromStdString(error.message));
            marks.append(mark);
        }
        lines.append(QStringLiteral("Line %1: %2 (skipped)")
                         .arg(error.line)
                         .arg(QString::fromStdString(error.message)));
    }
    RulesEdit->setExtraSelections(marks);
    ErrorsList->setPlainText(lines.join(QLatin1Char('\n')));
    ErrorsList->setVisible(!lines.isEmpty());
}

void TAlertsForm::SaveButtonClick() {
    QByteArray bytes = RulesEdit->toPlainText().toLocal8Bit();
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        bytes += '\n';
    }
    const platform::Status saved =
        platform::SaveFileSafely(QFile::encodeName(path_).toStdString(), bytes.toStdString());
    if (!saved) {
        platform::ShowMessage(quote::kErrorCaption,
                              QStringLiteral("The alerts could not be saved as %1: %2. The file "
                                             "on disk is unchanged.")
                                  .arg(path_, QString::fromLocal8Bit(saved.error()))
                                  .toStdString());
        return;
    }
    accept();
}

void TAlertsForm::CancelButtonClick() {
    reject();
}

}  // namespace ui
