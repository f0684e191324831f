// The main window's day's path: the Options items "Today Column in Holdings" and "Charts in
// Ticklane's Window", the holdings' days fetched after each delayed load while the column is
// shown, and "Display Details" in the chart window.

#include <QAction>
#include <QMenu>

#include "platform/Settings.h"
#include "quote/Palette.h"
#include "ui/ChartWindow.h"
#include "ui/DayPathWatch.h"
#include "ui/HoldingsTab.h"
#include "ui/Tickform.h"
#include "ui/WindowLook.h"

namespace ui {

void TFormQuote::BuildDayPathOptions() {
    const platform::Settings& settings = platform::ProgramSettings();
    TodayColumn1 = Options1->addAction(QStringLiteral("&Today Column in Holdings"));
    TodayColumn1->setObjectName(QStringLiteral("TodayColumn1"));
    TodayColumn1->setCheckable(true);
    TodayColumn1->setChecked(settings.todayColumn);
    ChartWindow1 = Options1->addAction(QStringLiteral("Charts in Ticklane's &Window"));
    ChartWindow1->setObjectName(QStringLiteral("ChartWindow1"));
    ChartWindow1->setCheckable(true);
    ChartWindow1->setChecked(settings.chartWindow);

    HoldingsDays = new DayPathWatch(this);
    connect(HoldingsDays, &DayPathWatch::Fetched, this,
            [this](const quote::DayPathResults& results) { HoldingsPage->ShowDays(results.days); });
    connect(TodayColumn1, &QAction::triggered, this, &TFormQuote::TodayColumn1Click);
    connect(ChartWindow1, &QAction::triggered, this, &TFormQuote::ChartWindow1Click);
    HoldingsPage->SetTodayColumn(settings.todayColumn);
}

void TFormQuote::TodayColumn1Click() {
    platform::Settings settings = platform::ProgramSettings();
    settings.todayColumn = TodayColumn1->isChecked();
    SaveSettings(settings);
    HoldingsPage->SetTodayColumn(settings.todayColumn);
    FetchHoldingsDays();
}

void TFormQuote::ChartWindow1Click() {
    platform::Settings settings = platform::ProgramSettings();
    settings.chartWindow = ChartWindow1->isChecked();
    SaveSettings(settings);
}

void TFormQuote::FetchHoldingsDays() {
    if (!platform::ProgramSettings().todayColumn || HoldingsDays == nullptr) {
        return;
    }
    std::vector<std::string> symbols = HoldingsPage->Symbols();
    if (!symbols.empty()) {
        HoldingsDays->Fetch(Server, std::move(symbols));
    }
}

void TFormQuote::OpenChartWindow(const std::string& symbol) {
    if (ChartForm == nullptr) {
        ChartForm = new TChartForm(this);
        ApplyDisplayOptions();  // its rise and fall as the grids show them
    }
    ChartForm->ShowSymbol(Server, symbol);
}

void TFormQuote::StopDayPaths() {
    if (HoldingsDays != nullptr) {
        HoldingsDays->Stop();
    }
    if (HoldingsRates != nullptr) {
        HoldingsRates->Stop();
    }
    if (ChartForm != nullptr) {
        ChartForm->Watch->Stop();
    }
}

}  // namespace ui
