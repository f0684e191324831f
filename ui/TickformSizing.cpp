// Window sizing: the start size of the main window and the "Window Sizing" menu, which scales
// the window and everything on its pages; with "Resizable" the user sizes the window and the
// grids take the room. No window is larger than the screen's free area.

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "platform/Settings.h"
#include "ui/QuoteGrid.h"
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

// Before the window manager has framed the window its frame is not known: room for a title bar
// and borders is kept free of the screen's area until it is.
constexpr int kFrameWidthAllowance = 8;
constexpr int kFrameHeightAllowance = 40;
// A resizable window goes down to this share of its sizing item's size.
constexpr int kSmallestPercent = 75;
// A control at least this share of the page wide spans it (the tool row's bevel, the status bar).
constexpr int kSpanningPercent = 90;

// v * multiplier / divisor, rounded to the nearest integer, halves away from zero.
int ScaleRounded(int value, int multiplier, int divisor) {
    const long long product = static_cast<long long>(value) * multiplier;
    const long long magnitude =
        (2 * std::llabs(product) + divisor) / (2 * static_cast<long long>(divisor));
    return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

QRect ScaledBounds(const QRect& bounds, int percent) {
    const int left = ScaleRounded(bounds.left(), percent, kWholePercent);
    const int top = ScaleRounded(bounds.top(), percent, kWholePercent);
    const int right = ScaleRounded(bounds.left() + bounds.width(), percent, kWholePercent);
    const int bottom = ScaleRounded(bounds.top() + bounds.height(), percent, kWholePercent);
    return {left, top, right - left, bottom - top};
}

// Where a control of a page goes when the page's grid (grown by dx and dy) takes the room: the
// grid grows, what lies below it moves down (and grows with the page when it spans it, or closes
// up when the page is narrower), a header above it keeps its place among the grid's columns,
// which widen in proportion.
QRect Fitted(QRect control, const QRect& grid, bool isGrid, int dx, int dy, int pageWidth) {
    if (isGrid) {
        control.setWidth(control.width() + dx);
        control.setHeight(control.height() + dy);
    } else if (control.top() >= grid.top() + grid.height()) {
        control.translate(0, dy);
        if (control.width() * kWholePercent >= pageWidth * kSpanningPercent) {
            control.setWidth(control.width() + dx);
        } else if (dx < 0 && grid.width() > 0) {
            // A window narrower than its size (a small screen): the row closes up with the grid,
            // so that its last button stays whole.
            control.moveLeft(grid.left() + ScaleRounded(control.left() - grid.left(),
                                                        grid.width() + dx, grid.width()));
        }
    } else if (control.top() + control.height() <= grid.top() && grid.width() > 0) {
        control.moveLeft(grid.left() + ScaleRounded(control.left() - grid.left(), grid.width() + dx,
                                                    grid.width()));
    }
    return control;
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
    contentsPercent_ = percent;
    // The window's font first, so that the labels that follow it measure their captions in it.
    PgC1->setFont(ScaledFont(startWindowFont_, percent, kWholePercent));
    for (const ControlAtStart& start : startLayout_) {
        QWidget* control = start.control;
        if (control == nullptr) {
            continue;
        }
        control->setGeometry(ScaledBounds(start.bounds, percent));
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

// With "Resizable" on, the border stays resizable after a change, down to a size where the
// grids still show a good part of their rows.
void TFormQuote::SetBorderResizable(bool resizable) {
    if (resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (resizable_) {
        setMinimumSize(SizeOfSizingItem() * kSmallestPercent / kWholePercent);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
}

QSize TFormQuote::SizeOfSizingItem() const {
    const int percent = windowSize_ == WindowSize::Reduced    ? kReducedWindow
                        : windowSize_ == WindowSize::Enlarged ? kEnlargedWindow
                                                              : kWholePercent;
    return {SavedWidth * percent / kWholePercent, SavedHeight * percent / kWholePercent};
}

void TFormQuote::FitContentsToWindow() {
    if (SavedWidth == 0) {
        return;  // before the start size is recorded
    }
    const QSize wanted = SizeOfSizingItem();
    const int dx = width() - wanted.width();
    const int dy = height() - wanted.height();
    const int pageWidth = ScaleRounded(kClientWidth, contentsPercent_, kWholePercent);
    for (const ControlAtStart& start : startLayout_) {
        QWidget* control = start.control;
        if (control == nullptr) {
            continue;
        }
        const QWidget* page = control->parentWidget();
        // The control that takes the room on each page: the grid, or the list editor, which only
        // grows downwards (its buttons stand beside it).
        QWidget* grower = page == Quotes     ? static_cast<QWidget*>(QT1)
                          : page == RealTime ? static_cast<QWidget*>(RT1)
                                             : static_cast<QWidget*>(RichEdit2);
        const auto growerStart =
            std::find_if(startLayout_.begin(), startLayout_.end(),
                         [grower](const ControlAtStart& c) { return c.control == grower; });
        if (growerStart == startLayout_.end()) {
            continue;
        }
        const QRect grid = ScaledBounds(growerStart->bounds, contentsPercent_);
        const int pageDx = grower == RichEdit2 ? 0 : dx;
        control->setGeometry(Fitted(ScaledBounds(start.bounds, contentsPercent_), grid,
                                    control == grower, pageDx, dy, pageWidth));
        auto* label = qobject_cast<QLabel*>(control);
        if (label != nullptr && !label->wordWrap()) {
            label->adjustSize();
        }
    }
    FitSourceFields();
}

void TFormQuote::FitToScreen() {
    const QScreen* where = screen();
    if (where == nullptr) {
        return;
    }
    const QRect available = where->availableGeometry();
    QSize frame = frameGeometry().size() - size();
    if (!isVisible() || frame.isEmpty()) {
        frame = QSize(kFrameWidthAllowance, kFrameHeightAllowance);
    }
    const QSize room = available.size() - frame;
    const QSize fitting = size().boundedTo(room);
    if (fitting != size()) {
        setMinimumSize(0, 0);
        resize(fitting);
        SetBorderResizable(false);
        if (resizable_) {
            setMinimumSize(minimumSize().boundedTo(fitting));
        }
    }
    QRect outer = frameGeometry();
    if (!available.contains(outer)) {
        outer.moveLeft(std::clamp(outer.left(), available.left(),
                                  std::max(available.left(), available.right() - outer.width())));
        outer.moveTop(std::clamp(outer.top(), available.top(),
                                 std::max(available.top(), available.bottom() - outer.height())));
        move(outer.topLeft());
    }
}

void TFormQuote::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FitContentsToWindow();
}

void TFormQuote::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The frame comes with the window manager's answer, after this event.
    QTimer::singleShot(0, this, &TFormQuote::FitToScreen);
}

void TFormQuote::Resizable1Click() {
    resizable_ = Resizable1->isChecked();
    platform::Settings settings = platform::ProgramSettings();
    settings.resizableWindow = resizable_;
    SaveSettings(settings);
    if (!resizable_) {
        // Back to the sizing item's size, as far as the screen has room.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(SizeOfSizingItem());
    }
    SetBorderResizable(false);
    FitToScreen();
    FitContentsToWindow();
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
        FitToScreen();
        FitContentsToWindow();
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
        FitToScreen();
        FitContentsToWindow();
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
        FitToScreen();
        FitContentsToWindow();
    }
    ShowSizeChecks();
}

}  // namespace ui
