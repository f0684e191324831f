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

// A choice in the interval list: with the refresh on it is applied as a click on the check box
// would apply it. With the refresh off the "Quotes" tab drops the choice (an interval can only be
// chosen while its refresh is on), the "RealTime" tab keeps it for later.
template <size_t N>
void ApplyRefreshChoice(const QCheckBox& check, QComboBox& box, QTimer& timer,
                        const std::array<refresh::RefreshChoice, N>& choices,
                        bool keepsChoiceWhileOff) {
    if (check.isChecked()) {
        ApplyRefreshSwitch(check, box, timer, choices);
    } else if (!keepsChoiceWhileOff) {
        ClearSelection(box);
        timer.stop();
    }
}

// A tick of a tab's timer brings the tab to the front and gets its quotes; a timer whose refresh
// was switched off meanwhile stops instead.
template <typename GetQuotes>
void RefreshTick(QTabWidget& tabs, QWidget* page, const QCheckBox& check, QTimer& timer,
                 GetQuotes getQuotes) {
    tabs.setCurrentWidget(page);
    if (check.isChecked()) {
        getQuotes();
    } else {
        timer.stop();
    }
}

}  // namespace

void TFormQuote::SetUpRefreshLists() {
    FillRefreshList(*ComboBox, refresh::kDelayedChoices);
    FillRefreshList(*ComboBox1, refresh::kRealTimeChoices);
}

void TFormQuote::CheckBoxClick() {
    ApplyRefreshSwitch(*CheckBox, *ComboBox, *Timer, refresh::kDelayedChoices);
}

void TFormQuote::ComboBoxChange() {
    ApplyRefreshChoice(*CheckBox, *ComboBox, *Timer, refresh::kDelayedChoices, false);
}

void TFormQuote::TimerTimer() {
    RefreshTick(*PgC1, Quotes, *CheckBox, *Timer, [this] { BtnQuoteClick(); });
}

void TFormQuote::CheckBox3Click() {
    ApplyRefreshSwitch(*CheckBox3, *ComboBox1, *Timer1, refresh::kRealTimeChoices);
}

void TFormQuote::ComboBox1Change() {
    ApplyRefreshChoice(*CheckBox3, *ComboBox1, *Timer1, refresh::kRealTimeChoices, true);
}

void TFormQuote::Timer1Timer() {
    RefreshTick(*PgC1, RealTime, *CheckBox3, *Timer1, [this] { BtnQuote1Click(); });
}

}  // namespace ui
