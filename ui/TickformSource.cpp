// Where the quotes come from, as the window shows it: the title, a field at the right of each
// tab's status bar, and the About box, all updated after every load.
#include <QDateTime>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>
#include <utility>

#include "platform/MessageBox.h"
#include "quote/QuoteTexts.h"
#include "ui/AboutDisplay.h"
#include "ui/ElidedLabel.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kProgramTitle = "Ticklane";
// The field leaves the Parts' status texts room on the left, and gives way to a longer one (what
// a load left out), down to its least share.
constexpr int kFieldWidthPercent = 62;
constexpr int kFieldLeastPercent = 20;
// The bar draws its message from this many pixels in to this many short of the field.
constexpr int kMessageLeft = 6;
constexpr int kMessageGap = 2;

ElidedLabel* AddSourceField(QStatusBar* bar, const char* name) {
    auto* field = new ElidedLabel(bar);
    field->setObjectName(QString::fromLatin1(name));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addPermanentWidget(field);
    return field;
}

// A load that found no source at all: no site answered, or the live sources gave nothing.
bool FoundNoSource(const quote::SourceReport& report) {
    return !report.unreachable.empty() || (quote::NoQuoteBecauseSourceFailed(report) &&
                                           report.source.kind == quote::SourceKind::Live);
}

}  // namespace

void TFormQuote::BuildSourceFields() {
    SourceField1 = AddSourceField(StatusBar1, "SourceField1");
    SourceField2 = AddSourceField(StatusBar2, "SourceField2");
    for (QStatusBar* bar : {StatusBar1, StatusBar2}) {
        connect(bar, &QStatusBar::messageChanged, this, &TFormQuote::FitSourceFields);
    }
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
    FitSourceFields();
    // The field cuts what does not fit at its end; the whole text is its tooltip.
    (realTime ? SourceField2 : SourceField1)->SetWholeText(text);
    latestSourceLabel_ = label;
    if (AboutForm != nullptr) {
        AboutForm->SetSource(label);
    }
    if (FoundNoSource(report) && !noSourceSaid_) {
        // Said once, where it cannot be missed, with the way out; later loads say it in the field.
        noSourceSaid_ = true;
        platform::ShowMessage(quote::kErrorCaption, "Ticklane found no quotes to show: " + trouble);
    }
}

void TFormQuote::FitSourceFields() {
    for (auto [bar, field] :
         {std::pair{StatusBar1, SourceField1}, std::pair{StatusBar2, SourceField2}}) {
        const int most = bar->width() * kFieldWidthPercent / 100;
        const QString message = bar->currentMessage();
        if (message.isEmpty()) {
            field->setMaximumWidth(most);
            continue;
        }
        // What lies right of the field (the bar's margin, a size grip) stays as it is.
        const int right = field->isVisible() ? bar->width() - field->geometry().right() - 1 : 0;
        const int room = bar->width() - right - kMessageLeft - kMessageGap -
                         bar->fontMetrics().horizontalAdvance(message);
        field->setMaximumWidth(std::clamp(room, bar->width() * kFieldLeastPercent / 100, most));
    }
}

}  // namespace ui
