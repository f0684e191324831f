// The main window's "Options" menu: price alerts (the rules dialog, the checks after each load and
// how a firing is said), the colour-blind palette, the stale-row mark and the export of the rows.

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>

#include <optional>
#include <string>
#include <utility>

#include "platform/DesktopNotifier.h"
#include "platform/FileOps.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "quote/HoldingsListing.h"
#include "quote/Palette.h"
#include "quote/PriceAlerts.h"
#include "quote/QuoteExport.h"
#include "quote/QuoteTexts.h"
#include "quote/SourceCheck.h"
#include "quote/SourceChoice.h"
#include "quote/SourceKeys.h"
#include "ui/AlertStatus.h"
#include "ui/AlertWatch.h"
#include "ui/AlertsDialog.h"
#include "ui/ChartWindow.h"
#include "ui/HoldingsTab.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteSourceDialog.h"
#include "ui/Tickform.h"
#include "ui/WindowLook.h"

namespace ui {

namespace {

constexpr const char* kAlertSummary = "Ticklane price alert";
constexpr const char* kSettingsNotSavedText = "The settings could not be saved: ";
constexpr const char* kSourceNotSavedText = "The quote source could not be saved: ";
constexpr const char* kUntilClosedText = ". The choice holds until Ticklane closes.";
constexpr const char* kNotRememberedText = ". The next start of Ticklane will not know it.";
constexpr const char* kExportFilter = "CSV files (*.csv);;All files (*)";
constexpr const char* kExportDefaultName = "quotes.csv";
constexpr int kTrayMessageMs = 10000;
constexpr const char* kWaitingForKeysText =
    "Asking the secret store for the quote sources' keys...";

}  // namespace

void TFormQuote::BuildOptionsMenu() {
    alertWatch_ = std::make_unique<AlertWatch>();
    Options1 = menuBar()->addMenu(QStringLiteral("&Options"));
    Options1->setObjectName(QStringLiteral("Options1"));
    PriceAlerts1 = Options1->addAction(QStringLiteral("&Price Alerts..."));
    PriceAlerts1->setObjectName(QStringLiteral("PriceAlerts1"));
    ColourBlindPalette1 = Options1->addAction(QStringLiteral("&Colour-Blind Palette"));
    ColourBlindPalette1->setObjectName(QStringLiteral("ColourBlindPalette1"));
    ColourBlindPalette1->setCheckable(true);
    MarkStaleQuotes1 = Options1->addAction(QStringLiteral("&Stale Quotes in Italics"));
    MarkStaleQuotes1->setObjectName(QStringLiteral("MarkStaleQuotes1"));
    MarkStaleQuotes1->setCheckable(true);
    ExportQuotes1 = Options1->addAction(QStringLiteral("&Export Quotes..."));
    ExportQuotes1->setObjectName(QStringLiteral("ExportQuotes1"));
    QuoteSource1 = Options1->addAction(QStringLiteral("&Quote Source..."));
    QuoteSource1->setObjectName(QStringLiteral("QuoteSource1"));

    const platform::Settings& settings = platform::ProgramSettings();
    ColourBlindPalette1->setChecked(settings.colourBlindPalette);
    MarkStaleQuotes1->setChecked(settings.markStaleQuotes);
    connect(PriceAlerts1, &QAction::triggered, this, &TFormQuote::PriceAlerts1Click);
    connect(ColourBlindPalette1, &QAction::triggered, this, &TFormQuote::ColourBlindPalette1Click);
    connect(MarkStaleQuotes1, &QAction::triggered, this, &TFormQuote::MarkStaleQuotes1Click);
    connect(ExportQuotes1, &QAction::triggered, this, &TFormQuote::ExportQuotes1Click);
    connect(QuoteSource1, &QAction::triggered, this, &TFormQuote::QuoteSource1Click);

    if (!ChooseExportFile) {
        ChooseExportFile = [this] {
            return QFileDialog::getSaveFileName(
                this, QStringLiteral("Export Quotes"),
                QDir::current().filePath(QString::fromLatin1(kExportDefaultName)),
                QString::fromLatin1(kExportFilter));
        };
    }
    BuildHoldingsTab();  // its menu item comes after these; it takes its colours below
    BuildDayPathOptions();
    ApplyDisplayOptions();
}

// Reads the program settings afresh instead of taking them as arguments, so a click handler has to
// call SaveSettings before this. The stale mark has no repaint of its own: it becomes visible
// through the grid updates at the end of ApplyPalette, which is why that runs even when the
// colours are unchanged.
void TFormQuote::ApplyDisplayOptions() {
    const platform::Settings& settings = platform::ProgramSettings();
    markStale_ = settings.markStaleQuotes;
    ApplyPalette(quote::PaletteFor(settings.colourBlindPalette));
}

// Follows the desktop's palette: the rows in its shades (white and grey on a light one), every
// rise, fall and caption colour readable on what it is drawn on.
void TFormQuote::ApplyPalette(const quote::Palette& palette) {
    const QPalette desktop = this->palette();
    const quote::RowShades rows = look::RowShadesFor(desktop);
    // One rise and one fall colour for the grids, the captions and the holdings: readable on the
    // rows and on the window behind the captions.
    const quote::RgbColour window = look::RgbOf(desktop.color(QPalette::Window));
    const quote::RgbColour backgrounds[] = {rows.even, rows.odd, rows.found, window};
    const quote::Palette readable = quote::ReadablePalette(palette, backgrounds);
    const QColor rise = look::ColourOf(readable.rise.rgb);
    const QColor fall = look::ColourOf(readable.fall.rgb);
    look::SetTextColour(AdvLabel, rise);
    look::SetTextColour(Label1, fall);
    const quote::RgbColour behindCaption[] = {window};
    look::SetTextColour(
        Label2, look::ColourOf(quote::ReadableOn(quote::kUnchangedCaptionColour, behindCaption)));
    SetRowShades(rows);
    SetCellColours(rise, fall);
    HoldingsPage->SetColours(rise, fall);
    // The holdings' rows in the grids' shades, on which their colours were made to read.
    QPalette table = HoldingsPage->HoldingsTable->palette();
    table.setColor(QPalette::Base, look::ColourOf(rows.even));
    table.setColor(QPalette::AlternateBase, look::ColourOf(rows.odd));
    HoldingsPage->HoldingsTable->setPalette(table);
    if (ChartForm != nullptr) {
        // The chart window draws on white, as the chart page does, whatever the desktop: its
        // rise and fall are those of the light rows.
        const quote::RgbColour light[] = {quote::kLightRows.even, quote::kLightRows.odd,
                                          quote::kLightRows.found};
        const quote::Palette onWhite = quote::ReadablePalette(palette, light);
        ChartForm->SetColours(look::ColourOf(onWhite.rise.rgb), look::ColourOf(onWhite.fall.rgb));
    }
    for (QLineEdit* box : {Portfolio, Portfolio1, Adv, Decl, NoChg}) {
        look::MarkReadOnly(box);
    }
    QPalette hint = RichEdit3->palette();
    hint.setColor(QPalette::Base, desktop.color(QPalette::Button));
    RichEdit3->setPalette(hint);
    QT1->viewport()->update();
    RT1->viewport()->update();
}

void TFormQuote::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The desktop's palette changed (a dark theme turned on): everything follows it.
    if (event->type() == QEvent::PaletteChange && cellStyle_ != nullptr &&
        HoldingsPage != nullptr) {
        ApplyDisplayOptions();
    }
}

void TFormQuote::ColourBlindPalette1Click() {
    // Works on a copy of all the settings and changes one field, so the other options are saved as
    // they were. Qt has already toggled the item when triggered arrives, so isChecked() gives the
    // new state.
    platform::Settings settings = platform::ProgramSettings();
    settings.colourBlindPalette = ColourBlindPalette1->isChecked();
    SaveSettings(settings);
    ApplyDisplayOptions();
}

void TFormQuote::MarkStaleQuotes1Click() {
    platform::Settings settings = platform::ProgramSettings();
    settings.markStaleQuotes = MarkStaleQuotes1->isChecked();
    SaveSettings(settings);
    ApplyDisplayOptions();
}

// A failed save is only reported; nothing is returned, and the callers go on to apply the display
// options either way.
void TFormQuote::SaveSettings(const platform::Settings& settings) {
    if (const platform::Status saved = platform::SaveProgramSettings(settings); !saved) {
        platform::ShowMessage(quote::kErrorCaption, std::string(kSettingsNotSavedText) +
                                                        saved.error() + kUntilClosedText);
    }
}

// The alerts of the portfolio of the tab in front ("Quotes" when "Portfolios" is in front).
void TFormQuote::PriceAlerts1Click() {
    if (AlertsForm == nullptr) {
        AlertsForm = new TAlertsForm(this);
    }
    const QLineEdit* portfolio = PgC1->currentWidget() == RealTime ? Portfolio1 : Portfolio;
    AlertsForm->Open(QFile::decodeName(quote::AlertsFileName(PortfolioPath(*portfolio)).c_str()));
    AlertsForm->exec();
}

void TFormQuote::CheckAlertsAfterLoad(bool realTime) {
    if (!alertWatch_) {
        return;
    }
    const std::vector<quote::AlertFiring> firings =
        realTime ? alertWatch_->CheckRealTime(PortfolioPath(*Portfolio1), Session.RtQuoteTbl)
                 : alertWatch_->CheckDelayed(PortfolioPath(*Portfolio), Session.QuoteTbl);
    QStringList unsaid;
    for (const quote::AlertFiring& firing : firings) {
        if (!platform::Notify({kAlertSummary, firing.message})) {
            unsaid.append(QString::fromStdString(firing.message));
        }
    }
    if (unsaid.isEmpty()) {
        return;
    }
    // The status bar keeps every one of them readable; a tray message can hold only one text.
    AlertStatus& status = AlertStatus::Of(*(realTime ? StatusBar2 : StatusBar1));
    status.Show(unsaid);
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages()) {
        if (TrayIcon == nullptr) {
            TrayIcon = new QSystemTrayIcon(windowIcon(), this);
        }
        TrayIcon->show();
        TrayIcon->showMessage(QString::fromLatin1(kAlertSummary), AlertStatus::SummaryOf(unsaid),
                              QSystemTrayIcon::Information, kTrayMessageMs);
    }
}

std::string TFormQuote::FrontTabCsv() const {
    if (PgC1->currentWidget() == RealTime) {
        return quote::RtCsv(quote::QuotesOf(Session.RtQuoteTbl));
    }
    if (HoldingsPage != nullptr && PgC1->currentWidget() == HoldingsPage) {
        // The holdings as the tab shows them: each figure's currency and the rates' date.
        return quote::HoldingsCsv(HoldingsPage->Model->Report());
    }
    return quote::DelayedCsv(quote::QuotesOf(Session.QuoteTbl));
}

void TFormQuote::ExportQuotes1Click() {
    const QString path = ChooseExportFile ? ChooseExportFile() : QString();
    if (path.isEmpty()) {
        return;
    }
    // The CSV text is built after the file has been chosen, so a load that completes while the
    // dialog is open is included.
    const platform::Status saved =
        platform::SaveFileSafely(QFile::encodeName(path).toStdString(), FrontTabCsv());
    if (!saved) {
        // Both texts go into one arg() call, so a "%2" inside the path is not mistaken for the
        // place of the error.
        platform::ShowMessage(quote::kErrorCaption,
                              QStringLiteral("The quotes could not be exported to %1: %2.")
                                  .arg(path, QString::fromLocal8Bit(saved.error()))
                                  .toStdString());
    }
}

void TFormQuote::QuoteSource1Click() {
    TQuoteSourceForm dialog(
        this, pendingSource_.empty() ? platform::ProgramQuoteSource() : pendingSource_,
        FixedQuoteHost, Keys);
    dialog.QuoteSiteProgram = QuoteSiteProgram;
    dialog.TestSymbol =
        quote::FirstPortfolioSymbol(QFile::encodeName(Portfolio->text()).toStdString());
    if (RunQuoteSourceDialog) {
        RunQuoteSourceDialog(dialog);
    } else {
        dialog.exec();
    }
    if (dialog.result() == QDialog::Accepted && !dialog.Choice().empty()) {
        ChooseQuoteSource(dialog.Choice());
    }
}

// Does not switch at once: the choice waits in pendingSource_ for ApplyPendingSource, even if
// saving failed. Choosing A and then B before that leaves only B.
void TFormQuote::ChooseQuoteSource(const std::string& choice) {
    if (const platform::Status saved = platform::SaveProgramQuoteSource(choice); !saved) {
        platform::ShowMessage(quote::kErrorCaption, std::string(kSourceNotSavedText) +
                                                        saved.error() + kNotRememberedText);
    }
    // A set quote host wins: the choice waits in the settings until it is no longer set.
    if (FixedQuoteHost.isEmpty()) {
        pendingSource_ = choice;
    }
}

bool TFormQuote::PendingSiteUsesKeys() const {
    if (pendingSource_.empty()) {
        return static_cast<bool>(StartSiteAfterKeys);
    }
    const std::optional<quote::SourceChoice> chosen = quote::ParseSourceChoice(pendingSource_);
    return chosen && quote::SourceUsesKeys(quote::PrivateSiteSource(*chosen));
}

bool TFormQuote::ApplyPendingSource(bool realTime) {
    const bool switching = !pendingSource_.empty() && SwitchQuoteSource;
    // The site in use is not stopped under a running load; the switch waits for the next one.
    if ((!switching && !StartSiteAfterKeys) || DelayedLoad.Running() || RtLoad.Running()) {
        return true;
    }
    // The secret store is asked without waiting: the load starts when it has answered.
    if (Keys != nullptr && !Keys->Loaded() && PendingSiteUsesKeys()) {
        (realTime ? rtWaitsForKeys_ : delayedWaitsForKeys_) = true;
        (realTime ? StatusBar2 : StatusBar1)->showMessage(QString::fromLatin1(kWaitingForKeysText));
        Keys->WhenLoaded([form = QPointer<TFormQuote>(this)] {
            if (form) {
                form->KeysLoaded();
            }
        });
        return false;
    }
    const platform::Result<quote::QuoteServer> server =
        switching ? SwitchQuoteSource(pendingSource_) : StartSiteAfterKeys();
    pendingSource_.clear();
    StartSiteAfterKeys = nullptr;
    if (!server) {
        platform::ShowMessage(quote::kErrorCaption,
                              "The quote source could not be started: " + server.error());
        return false;
    }
    Server = server.value();
    return true;
}

void TFormQuote::KeysLoaded() {
    const bool delayed = std::exchange(delayedWaitsForKeys_, false);
    const bool realTime = std::exchange(rtWaitsForKeys_, false);
    if (delayed) {
        StatusBar1->clearMessage();
        BtnQuoteClick();
    }
    if (realTime) {
        StatusBar2->clearMessage();
        BtnQuote1Click();
    }
}

}  // namespace ui
