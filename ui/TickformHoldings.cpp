// The main window's "Holdings" tab: when it is in the tabs, what feeds it (the portfolio box and
// each completed delayed load) and its editor; its colours come with the window's in
// ApplyDisplayOptions.

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "platform/Settings.h"
#include "quote/Holdings.h"
#include "ui/HoldingsDialog.h"
#include "ui/HoldingsTab.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kTabCaption = "Holdings";

}  // namespace

void TFormQuote::BuildHoldingsTab() {
    HoldingsTab1 = Options1->addAction(QStringLiteral("&Holdings Tab"));
    HoldingsTab1->setObjectName(QStringLiteral("HoldingsTab1"));
    HoldingsTab1->setCheckable(true);
    HoldingsTab1->setChecked(platform::ProgramSettings().holdingsTab);

    // Out of the tabs until wanted; the tab control's pages keep it once it has been in them.
    HoldingsPage = new HoldingsTab(this);
    HoldingsPage->setObjectName(QStringLiteral("Holdings"));
    HoldingsPage->hide();
    for (QWidget* control : HoldingsPage->findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }

    connect(HoldingsTab1, &QAction::triggered, this, &TFormQuote::HoldingsTab1Click);
    connect(HoldingsPage, &HoldingsTab::EditRequested, this, &TFormQuote::EditHoldingsClick);
    connect(Portfolio, &QLineEdit::textChanged, this, &TFormQuote::UpdateHoldingsTab);
    // The file may have changed since: it is read again whenever the tab comes to the front.
    connect(PgC1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PgC1->widget(index) == HoldingsPage) {
            HoldingsPage->Refresh();
        }
    });
    UpdateHoldingsTab();
}

void TFormQuote::UpdateHoldingsTab() {
    const std::string portfolio = PortfolioPath(*Portfolio);
    const bool wanted =
        platform::ProgramSettings().holdingsTab ||
        QFile::exists(QFile::decodeName(quote::HoldingsFileName(portfolio).c_str()));
    const int index = PgC1->indexOf(HoldingsPage);
    HoldingsPage->SetPortfolio(portfolio);
    if (wanted) {
        if (index < 0) {
            PgC1->insertTab(PgC1->indexOf(Historical) + 1, HoldingsPage,
                            QString::fromLatin1(kTabCaption));
        }
    } else if (index >= 0) {
        PgC1->removeTab(index);
    }
}

void TFormQuote::HoldingsAfterLoad() {
    UpdateHoldingsTab();
    HoldingsPage->ShowLoad(PortfolioPath(*Portfolio), quote::QuotesOf(Session.QuoteTbl));
    FetchHoldingsDays();
}

void TFormQuote::HoldingsTab1Click() {
    platform::Settings settings = platform::ProgramSettings();
    settings.holdingsTab = HoldingsTab1->isChecked();
    SaveSettings(settings);
    UpdateHoldingsTab();
}

void TFormQuote::EditHoldingsClick() {
    if (HoldingsForm == nullptr) {
        HoldingsForm = new THoldingsForm(this);
    }
    HoldingsForm->Open(
        QFile::decodeName(quote::HoldingsFileName(PortfolioPath(*Portfolio)).c_str()));
    if (HoldingsForm->exec() == QDialog::Accepted) {
        HoldingsPage->Refresh();
        UpdateHoldingsTab();
    }
}

}  // namespace ui
