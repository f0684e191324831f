// Window sizing: the start size of the main window and the "Window Sizing" menu, which scales
// the window and everything on its pages.

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>

#include <cstdlib>

#include "ui/Tickform.h"

namespace ui {

namespace {

// The client area at start; the menu bar sits above it.
constexpr int kClientWidth = 641;
constexpr int kClientHeight = 522;

// Contents scale by these percentages, the window by others.
constexpr int kReducedContents = 80;
constexpr int kEnlargedContents = 115;
constexpr int kReducedWindow = 85;
constexpr int kEnlargedWindow = 115;
constexpr int kWholePercent = 100;

// v * multiplier / divisor, rounded to the nearest integer, halves away from zero.
int ScaleRounded(int value, int multiplier, int divisor) {
    const long long product = static_cast<long long>(value) * multiplier;
    const long long magnitude =
        (2 * std::llabs(product) + divisor) / (2 * static_cast<long long>(divisor));
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

QFont ScaledFont(QFont font, int multiplier, int divisor) {
    if (font.pixelSize() > 0) {
        font.setPixelSize(ScaleRounded(font.pixelSize(), multiplier, divisor));
    } else if (font.pointSize() > 0) {
        font.setPointSize(ScaleRounded(font.pointSize(), multiplier, divisor));
    }
    return font;
}

}  // namespace

void TFormQuote::SetStartSize() {
    // The client area is the tab control's; the menu bar sits above it.
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    resize(kClientWidth, kClientHeight + menuHeight);
    setFixedSize(size());
    if (const QScreen* where = screen()) {
        const QRect available = where->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}

void TFormQuote::RecordStartLayout() {
    startWindowFont_ = PgC1->font();
    startLayout_.clear();
    for (QWidget* page : {Quotes, RealTime, Historical}) {
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            startLayout_.push_back({control, control->geometry(), control->font(),
                                    control->testAttribute(Qt::WA_SetFont)});
        }
    }
}

// Every size is scaled from the start, never from the last size, so no rounding builds up and
// Normal is exactly the start again.
void TFormQuote::ScaleContents(int percent) {
    // The window's font first, so that the labels that follow it measure their captions in it.
    PgC1->setFont(ScaledFont(startWindowFont_, percent, kWholePercent));
    for (const ControlAtStart& start : startLayout_) {
        QWidget* control = start.control;
        if (control == nullptr) {
            continue;
        }
        const QRect& bounds = start.bounds;
        const int left = ScaleRounded(bounds.left(), percent, kWholePercent);
        const int top = ScaleRounded(bounds.top(), percent, kWholePercent);
        const int right = ScaleRounded(bounds.left() + bounds.width(), percent, kWholePercent);
        const int bottom = ScaleRounded(bounds.top() + bounds.height(), percent, kWholePercent);
        control->setGeometry(left, top, right - left, bottom - top);
        if (start.ownFont) {
            control->setFont(ScaledFont(start.font, percent, kWholePercent));
        }
        // A one-line label keeps the size of its caption, whatever the rounding of its font.
        auto* label = qobject_cast<QLabel*>(control);
        if (label != nullptr && !label->wordWrap()) {
            label->adjustSize();
        }
    }
}

void TFormQuote::SetSizePercent(int percent) {
    const int height = this->height() * percent / kWholePercent;
    const int width = this->width() * percent / kWholePercent;
    resize(width, height);
}

void TFormQuote::SetBorderResizable(bool resizable) {
    if (resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
}

void TFormQuote::ShowSizeChecks() {
    Reduced1->setChecked(windowSize_ == WindowSize::Reduced);
    Normal->setChecked(windowSize_ == WindowSize::Normal);
    Enlarged1->setChecked(windowSize_ == WindowSize::Enlarged);
}

void TFormQuote::Reduced1Click() {
    if (windowSize_ != WindowSize::Reduced) {
        SetBorderResizable(true);
        if (windowSize_ == WindowSize::Enlarged) {
            resize(SavedWidth, SavedHeight);
        }
        ScaleContents(kReducedContents);
        SetSizePercent(kReducedWindow);
        windowSize_ = WindowSize::Reduced;
        SetBorderResizable(false);
    }
    ShowSizeChecks();  // a click on a check item toggles it; the size state decides
}

void TFormQuote::Enlarged1Click() {
    if (windowSize_ != WindowSize::Enlarged) {
        SetBorderResizable(true);
        if (windowSize_ == WindowSize::Reduced) {
            resize(SavedWidth, SavedHeight);
        }
        ScaleContents(kEnlargedContents);
        SetSizePercent(kEnlargedWindow);
        windowSize_ = WindowSize::Enlarged;
        update();
        SetBorderResizable(false);
    }
    ShowSizeChecks();
}

void TFormQuote::NormalClick() {
    if (windowSize_ != WindowSize::Normal) {
        SetBorderResizable(true);
        resize(SavedWidth, SavedHeight);
        ScaleContents(kWholePercent);
        windowSize_ = WindowSize::Normal;
        SetBorderResizable(false);
    }
    ShowSizeChecks();
}

}  // namespace ui
