// Where the quotes come from, as the window shows it: the title, a field at the right of each
// tab's status bar, and the About box, all updated after every load.
#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include "ui/AboutDisplay.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kProgramTitle = "Ticklane";
// The field leaves the Parts' status texts room on the left.
constexpr int kFieldWidthPercent = 62;

QLabel* AddSourceField(QStatusBar* bar, const char* name) {
    auto* field = new QLabel(bar);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setTextFormat(Qt::PlainText);
    bar->addPermanentWidget(field);
    return field;
}

}  // namespace

void TFormQuote::BuildSourceFields() {
    SourceField1 = AddSourceField(StatusBar1, "SourceField1");
    SourceField2 = AddSourceField(StatusBar2, "SourceField2");
}

void TFormQuote::ShowLoadSource(const quote::SourceReport& report, bool realTime) {
    (realTime ? rtSource_ : delayedSource_) = report;
    setWindowTitle(QString::fromStdString(quote::SourceTitle(kProgramTitle, report)));

    const QString label = QString::fromStdString(quote::SourceLabel(report));
    QString text = label + QStringLiteral(", ") +
                   QDateTime::currentDateTime().toString(QStringLiteral("h:mm:ss ap"));
    const std::string trouble = quote::SourceTroubleText(report);
    if (!trouble.empty()) {
        text += QStringLiteral(" - ") + QString::fromStdString(trouble);
    }
    QStatusBar* bar = realTime ? StatusBar2 : StatusBar1;
    QLabel* field = realTime ? SourceField2 : SourceField1;
    const int room = bar->width() * kFieldWidthPercent / 100;
    field->setMaximumWidth(room);
    field->setText(QFontMetrics(field->font()).elidedText(text, Qt::ElideRight, room - 4));
    field->setToolTip(text);
    if (AboutForm != nullptr) {
        AboutForm->SetSource(label);
    }
}

}  // namespace ui
