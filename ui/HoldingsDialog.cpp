#include "ui/HoldingsDialog.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "quote/Holdings.h"
#include "quote/QuoteTexts.h"

namespace ui {

namespace {

constexpr const char* kCaption = "Edit Holdings";
constexpr const char* kHelp =
    "One lot a line: SYMBOL QUANTITY [PRICE_PAID [YYYY-MM-DD]], as in \"IBM 100 150.25 "
    "2024-03-01\". Several lines of a symbol are several lots; a negative quantity is a short "
    "position. Lines starting with # are comments.";
constexpr QSize kSize{480, 360};
const QColor kBadLineColour(255, 220, 220);

}  // namespace

THoldingsForm::THoldingsForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kCaption));
    resize(kSize);
    auto* layout = new QVBoxLayout(this);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    layout->addWidget(FileLabel);
    auto* help = new QLabel(QString::fromLatin1(kHelp), this);
    help->setWordWrap(true);
    layout->addWidget(help);
    LotsEdit = new QPlainTextEdit(this);
    LotsEdit->setObjectName(QStringLiteral("LotsEdit"));
    LotsEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    LotsEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(LotsEdit, 1);
    ErrorsLabel = new QLabel(this);
    ErrorsLabel->setObjectName(QStringLiteral("ErrorsLabel"));
    ErrorsLabel->setWordWrap(true);
    ErrorsLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(ErrorsLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(SaveButton, &QPushButton::clicked, this, &THoldingsForm::SaveButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &THoldingsForm::CancelButtonClick);
    connect(LotsEdit, &QPlainTextEdit::textChanged, this, &THoldingsForm::LotsChanged);
}

void THoldingsForm::Open(const QString& path) {
    path_ = path;
    FileLabel->setText(QFileInfo(path).absoluteFilePath());
    QFile file(path);
    QString text;
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromLocal8Bit(file.readAll());
    }
    LotsEdit->setPlainText(text);
    LotsChanged();
}

void THoldingsForm::LotsChanged() {
    const quote::HoldingsFile read =
        quote::ParseHoldings(LotsEdit->toPlainText().toLocal8Bit().toStdString());
    QList<QTextEdit::ExtraSelection> marks;
    QStringList lines;
    for (const quote::HoldingsLineError& error : read.errors) {
        const QTextBlock block = LotsEdit->document()->findBlockByNumber(error.line - 1);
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
    LotsEdit->setExtraSelections(marks);
    ErrorsLabel->setText(lines.join(QLatin1Char('\n')));
}

void THoldingsForm::SaveButtonClick() {
    QByteArray bytes = LotsEdit->toPlainText().toLocal8Bit();
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        bytes += '\n';
    }
    const platform::Status saved =
        platform::SaveFileSafely(QFile::encodeName(path_).toStdString(), bytes.toStdString());
    if (!saved) {
        platform::ShowMessage(quote::kErrorCaption,
                              QStringLiteral("The holdings could not be saved as %1: %2. The file "
                                             "on disk is unchanged.")
                                  .arg(path_, QString::fromLocal8Bit(saved.error()))
                                  .toStdString());
        return;
    }
    accept();
}

void THoldingsForm::CancelButtonClick() {
    reject();
}

}  // namespace ui
