// The main window: its construction, start-up, the two "Get Quotes" commands, the tab pages'
// show handlers, the automatic-sort boxes and the grids' clicks.

#include "ui/Tickform.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>

#include "platform/Settings.h"
#include "quote/LoadnProcess.h"
#include "quote/LoadnProcessRt.h"
#include "ui/AlertWatch.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteGridRows.h"
#include "ui/QuoteTabViews.h"
#include "ui/WindowLook.h"

namespace ui {

namespace {

constexpr const char* kMainCaption = "Ticklane";

}  // namespace

TFormQuote::TFormQuote(QuoteSession& session, QWidget* parent)
    : QMainWindow(parent), Session(session) {
    setWindowTitle(QString::fromLatin1(kMainCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    BuildControls();
    SetUpFileChooser();

    delayedView_ = std::make_unique<DelayedTabView>(*this);
    rtView_ = std::make_unique<RtTabView>(*this);
    sortView_ = std::make_unique<SortView>(*this);
    SetUpQuoteViews();
    SetUpCellPainting();

    PgC1->setCurrentWidget(Quotes);
    ConnectHandlers();
    BuildOptionsMenu();
    SetStartSize();
    FormCreate();
    if (platform::ProgramSettings().resizableWindow) {
        resizable_ = true;
        Resizable1->setChecked(true);
        SetBorderResizable(false);
    }
    FitToScreen();
    FitContentsToWindow();
}

TFormQuote::~TFormQuote() {
    // The loads use the tab views and the controls: they end before any of them goes.
    DelayedLoad.StopAndJoin();
    RtLoad.StopAndJoin();
    // Children go after this object: none of their last signals may reach a handler.
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
    }
    QT1->SetDrawCell(nullptr);
    RT1->SetDrawCell(nullptr);
    QT1->SetRows(nullptr);
    RT1->SetRows(nullptr);
}

// The grids and the row stores show the session's tables: they hold no rows of their own.
void TFormQuote::SetUpQuoteViews() {
    qt1Rows_ = std::make_unique<Qt1Rows>(Session.QuoteTbl);
    rt1Rows_ = std::make_unique<Rt1Rows>(Session.RtQuoteTbl);
    QT1->SetRows(qt1Rows_.get());
    RT1->SetRows(rt1Rows_.get());
    const quote::QuoteTable& delayed = Session.QuoteTbl;
    DisplayQR.SetLines([&delayed](int j) -> RowTextStore::Line {
        const char* text = delayed.Rows[j].Text;
        return {{text, strnlen(text, quote::kQuoteRowSize)},
                quote::DelayedRowColour(delayed.Quotes[j])};
    });
    const quote::RtQuoteTable& rt = Session.RtQuoteTbl;
    DisplayQR1.SetLines([&rt](int j) -> RowTextStore::Line {
        const char* text = rt.Rows[j].Text;
        return {{text, strnlen(text, quote::kRtRowLength + 1)}, quote::RtRowColour(rt.Quotes[j])};
    });
}

bool TFormQuote::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        IsMenuShortcut(*static_cast<QKeyEvent*>(event))) {
        // A text box would take Ctrl+A as "select all"; the menu's short-cut wins instead.
        event->ignore();
        return true;
    }
    // Enter presses the focused button, as Space does (outside a dialog Qt gives Enter no
    // default button).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button != nullptr && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
            button->isEnabled() && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            button->click();
            return true;
        }
    }
    // Only the user moves the focus off an enabled button; disabling it during a find moves
    // Qt's focus too, which is no exit.
    if (watched == Button2 && event->type() == QEvent::FocusOut && Button2->isEnabled()) {
        Button2Exit();
    } else if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        Edit2KeyDown(static_cast<QKeyEvent*>(event)->key());
    }
    return QMainWindow::eventFilter(watched, event);  // the event goes on as usual
}

bool TFormQuote::IsMenuShortcut(const QKeyEvent& key) const {
    const QKeySequence pressed(key.keyCombination());
    for (const QAction* item : {Alphabetically1, byChange1}) {
        if (!item->shortcut().isEmpty() && item->shortcut() == pressed) {
            return true;
        }
    }
    return false;
}

// ---- Start, tabs, "Get Quotes" ----

void TFormQuote::FormCreate() {
    SavedWidth = width();
    SavedHeight = height();
    RecordStartLayout();
    RT1->SetDefaultRowHeight(look::kRt1RowHeight);
    QT1->SetDefaultRowHeight(look::kQt1RowHeight);
}

void TFormQuote::BtnQuoteClick() {
    // One load per tab: a click or a tick while the tab's load runs starts nothing.
    if (DelayedLoad.Running() || !BtnQuote->isEnabled()) {
        return;
    }
    if (!ApplyPendingSource(false)) {
        return;
    }
    QT1->SetRow(0);
    QT1->scrollToTop();
    Adv->setText(QString());
    Decl->setText(QString());
    NoChg->setText(QString());
    DelayedLoad.Start(std::make_unique<quote::LoadnProcess>(Session.QuoteTbl, Session.DelayedParser,
                                                            *delayedView_, Server, Timing));
}

void TFormQuote::BtnQuote1Click() {
    if (RtLoad.Running() || !BtnQuote1->isEnabled()) {
        return;
    }
    if (!ApplyPendingSource(true)) {
        return;
    }
    RT1->SetRow(0);
    RT1->scrollToTop();
    RtLoad.Start(std::make_unique<quote::LoadnProcessRt>(Session.RtQuoteTbl, Session.RtParser,
                                                         *rtView_, Server, Timing));
}

void TFormQuote::closeEvent(QCloseEvent* event) {
    // A stalled load ends at once: its blocked connect or receive is cut, its pending window
    // step answered; the capture lines written so far are on disk.
    DelayedLoad.StopAndJoin();
    RtLoad.StopAndJoin();
    StopDayPaths();
    QMainWindow::closeEvent(event);
}

void TFormQuote::QuotesShow() {
    // The status bars show one text only, the loaders'; nothing to switch.
    repaint();
}

void TFormQuote::RealTimeShow() {
    repaint();
}

void TFormQuote::CheckBox1Click() {
    if (CheckBox1->isChecked() && CheckBox2->isChecked()) {
        CheckBox2->setChecked(false);
    }
}

void TFormQuote::CheckBox2Click() {
    if (CheckBox1->isChecked() && CheckBox2->isChecked()) {
        CheckBox1->setChecked(false);
    }
}

// ---- Grid display ----

void TFormQuote::QT1Click() {
    Edit1->setText(QT1->Cell(0, QT1->Row()));
}

void TFormQuote::RT1Click() {
    Edit1->setText(RT1->Cell(0, RT1->Row()));
}

}  // namespace ui
