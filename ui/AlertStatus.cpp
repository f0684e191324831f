/*
 * Puts the price alerts of a load into a status bar as one message and keeps the whole list behind
 * it for the tooltip and for a box opened by a click. The object is a child of the bar and filters
 * its events, so it is found again by its object name and goes when the bar goes. Show stores the
 * list and sets the message; the bar's messageChanged signal then tells when another text has
 * replaced it. While the stored list is empty, tooltips and clicks take their normal way.
 */
#include "ui/AlertStatus.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr const char* kObjectName = "AlertStatus";
constexpr const char* kBoxCaption = "Price Alerts";
constexpr QSize kBoxSize{520, 260};

}  // namespace

AlertStatus& AlertStatus::Of(QStatusBar& bar) {
    // The object name is the only link between a bar and its status, so the constructor must set
    // the same name or each call would add another filter.
    if (auto* status = bar.findChild<AlertStatus*>(QString::fromLatin1(kObjectName),
                                                   Qt::FindDirectChildrenOnly)) {
        return *status;
    }
    return *new AlertStatus(bar);
}

AlertStatus::AlertStatus(QStatusBar& bar) : QObject(&bar), bar_(bar) {
    setObjectName(QString::fromLatin1(kObjectName));
    bar_.installEventFilter(this);
    connect(&bar_, &QStatusBar::messageChanged, this, &AlertStatus::MessageChanged);
}

QString AlertStatus::SummaryOf(const QStringList& alerts) {
    if (alerts.isEmpty()) {
        return QString();
    }
    // Two alerts starting with "A" give "2 price alerts: A"; one gives "1 price alert: A".
    const QString count = alerts.size() == 1 ? QStringLiteral("1 price alert")
                                             : QStringLiteral("%1 price alerts").arg(alerts.size());
    return count + QStringLiteral(": ") + alerts.constFirst();
}

void AlertStatus::Show(const QStringList& alerts) {
    if (alerts.isEmpty()) {
        return;
    }
    // Set before the text, whose change would otherwise clear them as another text.
    alerts_ = alerts;
    bar_.showMessage(SummaryOf(alerts));
    bar_.setCursor(Qt::PointingHandCursor);
    // A box left open is filled again, so it doesn't go on listing the alerts of an earlier load.
    if (box_ != nullptr && box_->isVisible()) {
        OpenList();
    }
}

void AlertStatus::MessageChanged(const QString& text) {
    if (alerts_.isEmpty() || text == SummaryOf(alerts_)) {
        return;
    }
    alerts_.clear();
    bar_.unsetCursor();
}

void AlertStatus::OpenList() {
    if (alerts_.isEmpty()) {
        return;
    }
    // Built on the first opening and kept, since closing only hides it; the text is set anew each
    // time.
    if (box_ == nullptr) {
        box_ = new QDialog(bar_.window());
        box_->setWindowTitle(QString::fromLatin1(kBoxCaption));
        box_->resize(kBoxSize);
        auto* layout = new QVBoxLayout(box_);
        list_ = new QPlainTextEdit(box_);
        list_->setReadOnly(true);
        list_->setLineWrapMode(QPlainTextEdit::NoWrap);
        layout->addWidget(list_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, box_);
        connect(buttons, &QDialogButtonBox::rejected, box_, &QDialog::close);
        layout->addWidget(buttons);
    }
    list_->setPlainText(alerts_.join(QLatin1Char('\n')));
    box_->show();
    box_->raise();
    box_->activateWindow();
}

bool AlertStatus::OnText(const QPoint& point) const {
    // Widgets placed in the bar are its children, while the message is painted on the bar itself.
    return bar_.childAt(point) == nullptr;
}

bool AlertStatus::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &bar_ || alerts_.isEmpty()) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (OnText(help->pos())) {
            QToolTip::showText(help->globalPos(), alerts_.join(QLatin1Char('\n')), &bar_);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() == Qt::LeftButton && OnText(click->position().toPoint())) {
            OpenList();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
