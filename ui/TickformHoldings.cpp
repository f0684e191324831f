// The main window's "Holdings" tab: when it is in the tabs, what feeds it (the portfolio box and
// each completed delayed load) and its editor; its colours come with the window's in
// ApplyDisplayOptions.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "quote/Holdings.h"
#include "quote/QuoteTexts.h"
#include "ui/DayPathWatch.h"
#include "ui/HoldingsDialog.h"
#include "ui/HoldingsTab.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

constexpr const char* kTabCaption = "Holdings";
constexpr const char* kCurrencyCaption = "Holdings Currency";
constexpr const char* kCurrencyLabel =
    "The totals, and every value, change, cost and gain, in this currency (an ISO code):";
constexpr const char* kMostQuoted = "The currency most of the portfolio is quoted in";
// The ECB's currencies, and the euro, offered first; any other code may be typed.
constexpr const char* kOfferedCurrencies[] = {
    "USD", "EUR", "GBP", "JPY", "CHF", "CAD", "AUD", "SEK", "NOK", "DKK",
    "PLN", "CZK", "HUF", "RON", "ISK", "TRY", "BRL", "CNY", "HKD", "IDR",
    "ILS", "INR", "KRW", "MXN", "MYR", "NZD", "PHP", "SGD", "THB", "ZAR"};

std::optional<quote::CurrencyUnit> ChosenHoldingsCurrency() {
    return quote::TypedCurrencyUnit(platform::ProgramSettings().holdingsCurrency);
}

}  // namespace

void TFormQuote::BuildHoldingsTab() {
    HoldingsTab1 = Options1->addAction(QStringLiteral("&Holdings Tab"));
    HoldingsTab1->setObjectName(QStringLiteral("HoldingsTab1"));
    HoldingsTab1->setCheckable(true);
    HoldingsTab1->setChecked(platform::ProgramSettings().holdingsTab);
    HoldingsCurrency1 = Options1->addAction(QStringLiteral("Holdings C&urrency..."));
    HoldingsCurrency1->setObjectName(QStringLiteral("HoldingsCurrency1"));

    // Out of the tabs until wanted; the tab control's pages keep it once it has been in them.
    HoldingsPage = new HoldingsTab(this);
    HoldingsPage->setObjectName(QStringLiteral("Holdings"));
    HoldingsPage->hide();
    HoldingsPage->SetCurrency(ChosenHoldingsCurrency());
    HoldingsRates = new DayPathWatch(this);
    connect(HoldingsRates, &DayPathWatch::Fetched, this, [this](const quote::DayPathResults& got) {
        if (got.rates) {
            HoldingsPage->ShowRates(*got.rates);
        }
    });
    for (QWidget* control : HoldingsPage->findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }

    connect(HoldingsTab1, &QAction::triggered, this, &TFormQuote::HoldingsTab1Click);
    connect(HoldingsCurrency1, &QAction::triggered, this, &TFormQuote::HoldingsCurrency1Click);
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
    FetchHoldingsRates();
}

void TFormQuote::FetchHoldingsRates() {
    std::string path = HoldingsPage->RatesWanted();
    if (!path.empty() && HoldingsRates != nullptr) {
        HoldingsRates->Fetch(Server, {}, {}, std::move(path));
    }
}

void TFormQuote::HoldingsCurrency1Click() {
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("HoldingsCurrencyDialog"));
    dialog.setWindowTitle(QString::fromLatin1(kCurrencyCaption));
    dialog.setLabelText(QString::fromLatin1(kCurrencyLabel));
    QStringList items{QString::fromLatin1(kMostQuoted)};
    for (const char* code : kOfferedCurrencies) {
        items << QString::fromLatin1(code);
    }
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(true);
    const std::string current = platform::ProgramSettings().holdingsCurrency;
    dialog.setTextValue(current.empty() ? items.front() : QString::fromStdString(current));
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString typed = dialog.textValue().trimmed();
    platform::Settings settings = platform::ProgramSettings();
    if (typed == items.front() || typed.isEmpty()) {
        settings.holdingsCurrency.clear();
    } else if (const std::optional<quote::CurrencyUnit> unit =
                   quote::TypedCurrencyUnit(typed.toStdString())) {
        settings.holdingsCurrency = unit->major;
    } else {
        // Appended piece by piece: GCC 12 at -O3 warns of a false overflow in "x" + string&&.
        std::string message = "\"";
        message.append(typed.left(20).toStdString())
            .append("\" is not a currency code such as USD, EUR or GBP.");
        platform::ShowMessage(quote::kErrorCaption, message);
        return;
    }
    SaveSettings(settings);
    HoldingsPage->SetCurrency(ChosenHoldingsCurrency());
    FetchHoldingsRates();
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
        FetchHoldingsRates();  // the lots may name other currencies or dates now
    }
}

}  // namespace ui
