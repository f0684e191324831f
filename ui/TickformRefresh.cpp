// Automatic refresh of the two quote tabs: a check box switches it on, a list chooses the
// interval, and each tick runs the tab's "Get Quotes" command.

#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>

#include "ui/RefreshIntervals.h"
#include "ui/Tickform.h"

namespace ui {

namespace {

template <size_t N>
void FillRefreshList(QComboBox& box, const std::array<refresh::RefreshChoice, N>& choices) {
    box.clear();
    for (const refresh::RefreshChoice& choice : choices) {
        box.addItem(QString::fromLatin1(choice.caption));
    }
    box.setPlaceholderText(QString::fromLatin1(refresh::kRefreshListPrompt));
    box.setCurrentIndex(-1);
}

// Interval of the selected item, or 0 when none is selected.
template <size_t N>
int SelectedInterval(const QComboBox& box, const std::array<refresh::RefreshChoice, N>& choices) {
    const int index = box.currentIndex();
    if (index < 0 || index >= static_cast<int>(N)) {
        return 0;
    }
    return choices[static_cast<size_t>(index)].intervalMs;
}

// Setting the interval a running timer already has, or switching on a running timer, must not
// restart its wait (QTimer restarts on both).
void RunTimerEvery(QTimer& timer, int intervalMs) {
    if (timer.interval() != intervalMs) {
        timer.setInterval(intervalMs);
    }
    if (!timer.isActive()) {
        timer.start();
    }
}

void ClearSelection(QComboBox& box) {
    box.setCurrentIndex(-1);
}

// The check box was clicked: switch on with the chosen interval, or off when none is chosen.
template <size_t N>
void ApplyRefreshSwitch(const QCheckBox& check, QComboBox& box, QTimer& timer,
                        const std::array<refresh::RefreshChoice, N>& choices) {
    if (!check.isChecked()) {
        return;
    }
    const int intervalMs = SelectedInterval(box, choices);
    if (intervalMs == 0) {
        ClearSelection(box);
        timer.stop();
        return;
    }
    RunTimerEvery(timer, intervalMs);
}

}  // namespace

void TFormQuote::SetUpRefreshLists() {
    FillRefreshList(*ComboBox, refresh::kDelayedChoices);
    FillRefreshList(*ComboBox1, refresh::kRealTimeChoices);
}

void TFormQuote::CheckBoxClick() {
    ApplyRefreshSwitch(*CheckBox, *ComboBox, *Timer, refresh::kDelayedChoices);
}

// On the "Quotes" tab an interval can only be chosen while the refresh is switched on.
void TFormQuote::ComboBoxChange() {
    if (CheckBox->isChecked()) {
        const int intervalMs = SelectedInterval(*ComboBox, refresh::kDelayedChoices);
        if (intervalMs != 0) {
            RunTimerEvery(*Timer, intervalMs);
        }
        return;
    }
    ClearSelection(*ComboBox);
    Timer->stop();
}

void TFormQuote::TimerTimer() {
    PgC1->setCurrentWidget(Quotes);
    if (CheckBox->isChecked()) {
        BtnQuoteClick();
    } else {
        Timer->stop();
    }
}

void TFormQuote::CheckBox3Click() {
    ApplyRefreshSwitch(*CheckBox3, *ComboBox1, *Timer1, refresh::kRealTimeChoices);
}

// On the "RealTime" tab a choice made while the refresh is off is kept for later.
void TFormQuote::ComboBox1Change() {
    if (!CheckBox3->isChecked()) {
        return;
    }
    const int intervalMs = SelectedInterval(*ComboBox1, refresh::kRealTimeChoices);
    if (intervalMs == 0) {
        ClearSelection(*ComboBox1);
        Timer1->stop();
        return;
    }
    RunTimerEvery(*Timer1, intervalMs);
}

void TFormQuote::Timer1Timer() {
    PgC1->setCurrentWidget(RealTime);
    if (CheckBox3->isChecked()) {
        BtnQuote1Click();
    } else {
        Timer1->stop();
    }
}

}  // namespace ui
