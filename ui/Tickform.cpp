// The main window: its definition (pages, controls, menus), start-up, the two "Get Quotes"
// commands, the automatic-sort boxes, window sizing and the painting of the quote grids.

#include "ui/Tickform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdlib>

#include "platform/Collation.h"
#include "quote/LoadnProcess.h"
#include "quote/LoadnProcessRt.h"
#include "quote/PortfolioReader.h"
#include "ui/QuoteGrid.h"
#include "ui/QuoteTabViews.h"
#include "ui/RefreshIntervals.h"

namespace {

// ---- Window ----
constexpr const char* kCaption = "Ticklane";
constexpr int kClientWidth = 641;
constexpr int kClientHeight = 522;
constexpr int kWindowFontPixels = 11;
constexpr int kHeaderFontPixels = 12;  // the bold column headers

// ---- Grids ----
constexpr int kQt1Rows = 40;
constexpr int kQt1DefaultColumnWidth = 81;
constexpr int kQt1RowHeight = 16;
constexpr int kQt1FontPixels = 12;
constexpr int kRt1Rows = 45;
constexpr int kRt1DefaultColumnWidth = 100;
constexpr int kRt1RowHeight = 12;
constexpr int kRt1FontPixels = 16;

// Column c is (grid width - margin) * weight / divisor pixels wide.
constexpr int kQt1Weights[QuoteGrid::kColumnCount] = {60, 100, 90, 10, 94, 86, 124};
constexpr int kQt1WidthMargin = 15;
constexpr int kQt1WidthDivisor = 564;
constexpr int kRt1Weights[QuoteGrid::kColumnCount] = {50, 82, 68, 110, 110, 68, 68};
constexpr int kRt1WidthMargin = 10;
constexpr int kRt1WidthDivisor = 554;

constexpr int kCellTextPoints = 8;
constexpr int kQt1TextLeft = 4;
constexpr int kQt1TextTop = 0;
constexpr int kRt1TextLeft = 2;
constexpr int kRt1TextTop = -1;
constexpr int kRtChangeColumn = 3;
constexpr int kRtAfterHoursColumn = 4;

const QColor kEvenRowColour(255, 255, 255);
const QColor kOddRowColour(212, 212, 212);
const QColor kFoundRowColour(255, 255, 0);
const QColor kRiseColour(0, 128, 0);
const QColor kFallColour(255, 0, 0);
const QColor kPlainColour(0, 0, 0);
const QColor kUnchangedLabelColour(0, 0, 255);

// ---- Window sizing: contents scale by these percentages, the window by others ----
constexpr int kReducedContents = 80;
constexpr int kEnlargedContents = 115;
constexpr int kReducedWindow = 85;
constexpr int kEnlargedWindow = 115;
constexpr int kWholePercent = 100;

constexpr const char* kRefreshCaption = "Automatic  Refresh Enabled";

struct Bounds {
    int left;
    int top;
    int width;
    int height;
};

QFont SansFont(int pixels, bool bold = false) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont MonoFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

QFont MonoFontPixels(int pixels) {
    QFont font = MonoFont();
    font.setPixelSize(pixels);
    return font;
}

template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

template <typename Control>
Control* Placed(Control* control, const char* name, Bounds bounds) {
    control->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
    return Named(control, name);
}

// A label takes the size of its caption.
QLabel* MakeLabel(QWidget* page, const char* name, const char* text, int left, int top,
                  const QFont* font = nullptr) {
    auto* label = Named(new QLabel(QString::fromLatin1(text), page), name);
    if (font != nullptr) {
        label->setFont(*font);
    }
    label->adjustSize();
    label->move(left, top);
    return label;
}

void SetTextColour(QWidget* control, const QColor& colour) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    control->setPalette(palette);
}

QPushButton* MakeButton(QWidget* page, const char* name, const char* caption, Bounds bounds) {
    return Placed(new QPushButton(QString::fromLatin1(caption), page), name, bounds);
}

QCheckBox* MakeCheckBox(QWidget* page, const char* name, const char* caption, Bounds bounds) {
    return Placed(new QCheckBox(QString::fromLatin1(caption), page), name, bounds);
}

QLineEdit* MakeEdit(QWidget* page, const char* name, Bounds bounds, const char* text = "",
                    bool readOnly = false) {
    auto* edit = Placed(new QLineEdit(QString::fromLatin1(text), page), name, bounds);
    edit->setReadOnly(readOnly);
    return edit;
}

QComboBox* MakeRefreshList(QWidget* page, const char* name, Bounds bounds) {
    auto* box = Placed(new QComboBox(page), name, bounds);
    box->setPlaceholderText(QString::fromLatin1(refresh::kRefreshListPrompt));
    box->setCurrentIndex(-1);
    return box;
}

QStatusBar* MakeStatusBar(QWidget* page, const char* name, Bounds bounds) {
    auto* bar = Placed(new QStatusBar(page), name, bounds);
    bar->setSizeGripEnabled(false);
    return bar;
}

QTimer* MakeTimer(QObject* owner, const char* name) {
    constexpr int kDesignedInterval = 3000;  // never used: the refresh sets its own first
    auto* timer = Named(new QTimer(owner), name);
    timer->setInterval(kDesignedInterval);
    return timer;
}

QuoteGrid* MakeGrid(QWidget* page, const char* name, Bounds bounds, int rows, int rowHeight,
                    int defaultColumnWidth, int fontPixels) {
    auto* grid = Placed(new QuoteGrid(rows, rowHeight, page), name, bounds);
    grid->setFont(MonoFontPixels(fontPixels));
    for (int column = 0; column < QuoteGrid::kColumnCount; ++column) {
        grid->setColumnWidth(column, defaultColumnWidth);
    }
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, kEvenRowColour);
    grid->setPalette(palette);
    return grid;
}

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

template <size_t N>
void SetColumnWidths(QuoteGrid& grid, const int (&weights)[N], int margin, int divisor) {
    const int usable = grid.width() - margin;
    for (size_t column = 0; column < N; ++column) {
        grid.SetColumnWidthIfChanged(static_cast<int>(column), usable * weights[column] / divisor);
    }
}

}  // namespace

// Made once, so that painting a cell allocates nothing of its own.
struct TFormQuote::CellStyle {
    QFont font;
    int ascent = 0;
    QBrush evenRow{kEvenRowColour};
    QBrush oddRow{kOddRowColour};
    QBrush foundRow{kFoundRowColour};
    QPen rise{kRiseColour};
    QPen fall{kFallColour};
    QPen plain{kPlainColour};
};

TFormQuote::TFormQuote(QuoteSession& session, QWidget* parent)
    : QMainWindow(parent), Session(session), cellStyle_(std::make_unique<CellStyle>()) {
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    cellStyle_->font = MonoFont();
    cellStyle_->font.setPointSize(kCellTextPoints);
    cellStyle_->ascent = QFontMetrics(cellStyle_->font).ascent();

    BuildMenus();

    PgC1 = Named(new QTabWidget(this), "PgC1");
    // The tab control carries the window's font: the pages and every control without a font of
    // its own follow it, the menu bar does not.
    PgC1->setFont(SansFont(kWindowFontPixels));
    Quotes = Named(new QWidget, "Quotes");
    RealTime = Named(new QWidget, "RealTime");
    Historical = Named(new QWidget, "Historical");
    PgC1->addTab(Quotes, QStringLiteral("Quotes"));
    PgC1->addTab(RealTime, QStringLiteral("RealTime"));
    PgC1->addTab(Historical, QStringLiteral("Portfolios"));
    setCentralWidget(PgC1);

    BuildQuotesPage();
    BuildRealTimePage();
    BuildPortfoliosPage();
    SetUpRefreshLists();

    delayedView_ = std::make_unique<DelayedTabView>(*this);
    rtView_ = std::make_unique<RtTabView>(*this);
    sortView_ = std::make_unique<SortView>(*this);
    QT1->SetDrawCell([this](QPainter& painter, int column, int row, const QRect& rect) {
        QT1DrawCell(painter, column, row, rect);
    });
    RT1->SetDrawCell([this](QPainter& painter, int column, int row, const QRect& rect) {
        RT1DrawCell(painter, column, row, rect);
    });

    PgC1->setCurrentWidget(Quotes);
    ConnectHandlers();

    // The client area is the tab control's; the menu bar sits above it.
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    resize(kClientWidth, kClientHeight + menuHeight);
    setFixedSize(size());
    if (const QScreen* where = screen()) {
        const QRect available = where->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
    FormCreate();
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
}

void TFormQuote::BuildMenus() {
    QMenuBar* bar = menuBar();
    Sort1 = Named(bar->addMenu(QStringLiteral("Sort")), "Sort1");
    Alphabetically1 = Named(Sort1->addAction(QStringLiteral("Alphabetically")), "Alphabetically1");
    Alphabetically1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    byChange1 = Named(Sort1->addAction(QStringLiteral("by %Change")), "byChange1");
    byChange1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    Help1 = Named(bar->addMenu(QStringLiteral("Help")), "Help1");
    About1 = Named(Help1->addAction(QStringLiteral("About Ticklane")), "About1");
    AddingStockSymbols1 =
        Named(Help1->addAction(QStringLiteral("Add/Delete Stock Symbols")), "AddingStockSymbols1");
    Aboutautomaticrefreshfeature1 =
        Named(Help1->addAction(QStringLiteral("Automatic Refresh Feature")),
              "Aboutautomaticrefreshfeature1");
    Aboutautomaticsort1 =
        Named(Help1->addAction(QStringLiteral("Automatic Sort Options")), "Aboutautomaticsort1");

    ProductInformation1 =
        Named(bar->addMenu(QStringLiteral("Product Info")), "ProductInformation1");
    SoftwareLicenseAgreement1 =
        Named(ProductInformation1->addAction(QStringLiteral("Software License Agreement")),
              "SoftwareLicenseAgreement1");

    WindowSizing1 = Named(bar->addMenu(QStringLiteral("Window Sizing")), "WindowSizing1");
    Reduced1 = Named(WindowSizing1->addAction(QStringLiteral("Reduced")), "Reduced1");
    Normal = Named(WindowSizing1->addAction(QStringLiteral("Normal")), "Normal");
    Enlarged1 = Named(WindowSizing1->addAction(QStringLiteral("Enlarged")), "Enlarged1");
    for (QAction* item : {Reduced1, Normal, Enlarged1}) {
        item->setCheckable(true);
    }
    ShowSizeChecks();
}

void TFormQuote::BuildQuotesPage() {
    QWidget* page = Quotes;
    const QFont header = SansFont(kHeaderFontPixels, true);
    Label16 = MakeLabel(page, "Label16", "Last Trade", 132, 0, &header);
    Label3 = MakeLabel(page, "Label3", "Symbol", 16, 16, &header);
    Label4 = MakeLabel(page, "Label4", "Time", 111, 16, &header);
    Label5 = MakeLabel(page, "Label5", "Price", 189, 16, &header);
    Label6 = MakeLabel(page, "Label6", "Change", 306, 16, &header);
    Label7 = MakeLabel(page, "Label7", "%Change", 390, 16, &header);
    Label8 = MakeLabel(page, "Label8", "Volume", 481, 16, &header);

    QT1 = MakeGrid(page, "QT1", {16, 34, 587, 306}, kQt1Rows, kQt1RowHeight, kQt1DefaultColumnWidth,
                   kQt1FontPixels);
    // Several rows may be selected at once; the current row is what the handlers use.
    QT1->setSelectionMode(QAbstractItemView::ContiguousSelection);

    CheckBox1 = MakeCheckBox(page, "CheckBox1", "Automatic alphabetical sort", {16, 352, 225, 17});
    CheckBox2 = MakeCheckBox(page, "CheckBox2", "Automatic sort by %change", {16, 372, 238, 17});
    BtnQuote = MakeButton(page, "BtnQuote", "Get Quotes", {260, 361, 86, 25});
    CheckBox = MakeCheckBox(page, "CheckBox", kRefreshCaption, {448, 349, 190, 17});
    ComboBox = MakeRefreshList(page, "ComboBox", {448, 372, 145, 21});

    Bevel1 = Placed(new QFrame(page), "Bevel1", {0, 404, 641, 37});
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Edit2 = MakeEdit(page, "Edit2", {19, 410, 47, 24});
    Button2 = MakeButton(page, "Button2", "Find symbol", {72, 411, 91, 19});
    Edit1 = MakeEdit(page, "Edit1", {210, 410, 57, 24});
    Button3 = MakeButton(page, "Button3", "Display Details", {273, 410, 109, 20});
    Portfolio = MakeEdit(page, "Portfolio", {421, 410, 97, 24}, quote::kDefaultPortfolio, true);
    PortName = MakeButton(page, "PortName", "Select Portfolio", {525, 410, 105, 20});

    AdvLabel = MakeLabel(page, "AdvLabel", "Adv", 43, 453);
    SetTextColour(AdvLabel, kRiseColour);
    Adv = MakeEdit(page, "Adv", {77, 449, 50, 24});
    Label1 = MakeLabel(page, "Label1", "Decl", 244, 453);
    SetTextColour(Label1, kFallColour);
    Decl = MakeEdit(page, "Decl", {282, 449, 50, 24});
    Label2 = MakeLabel(page, "Label2", "UnChg", 475, 453);
    SetTextColour(Label2, kUnchangedLabelColour);
    NoChg = MakeEdit(page, "NoChg", {526, 449, 49, 24});
    StatusBar1 = MakeStatusBar(page, "StatusBar1", {0, 475, 633, 19});

    Timer = MakeTimer(this, "Timer");
}

void TFormQuote::BuildRealTimePage() {
    QWidget* page = RealTime;
    const QFont header = SansFont(kHeaderFontPixels, true);
    Label9 = MakeLabel(page, "Label9", "Symbol", 33, 13, &header);
    Label10 = MakeLabel(page, "Label10", "Time", 98, 13, &header);
    Label11 = MakeLabel(page, "Label11", "Trade", 176, 13, &header);
    Label12 = MakeLabel(page, "Label12", "Change", 260, 13, &header);
    Label13 = MakeLabel(page, "Label13", "After Hrs Chg", 358, 13, &header);
    Label14 = MakeLabel(page, "Label14", "Bid", 468, 13, &header);
    Label15 = MakeLabel(page, "Label15", "Ask", 533, 13, &header);

    RT1 = MakeGrid(page, "RT1", {32, 32, 576, 365}, kRt1Rows, kRt1RowHeight, kRt1DefaultColumnWidth,
                   kRt1FontPixels);
    RT1->SetFocusFrame(true);

    BtnQuote1 = MakeButton(page, "BtnQuote1", "Get Quotes", {267, 408, 88, 25});
    CheckBox3 = MakeCheckBox(page, "CheckBox3", kRefreshCaption, {32, 421, 229, 17});
    ComboBox1 = MakeRefreshList(page, "ComboBox1", {32, 448, 145, 21});
    Portfolio1 = MakeEdit(page, "Portfolio1", {388, 448, 105, 21}, quote::kDefaultPortfolio, true);
    Button1 = MakeButton(page, "Button1", "Select Portfolio", {501, 448, 116, 20});
    StatusBar2 = MakeStatusBar(page, "StatusBar2", {0, 475, 633, 19});

    Timer1 = MakeTimer(this, "Timer1");
}

void TFormQuote::ConnectHandlers() {
    connect(PgC1, &QTabWidget::currentChanged, this, [this](int index) {
        if (PgC1->widget(index) == Quotes) {
            QuotesShow();
        } else if (PgC1->widget(index) == RealTime) {
            RealTimeShow();
        }
    });

    // "Quotes" page
    connect(QT1, &QuoteGrid::click, this, &TFormQuote::QT1Click);
    connect(CheckBox1, &QCheckBox::clicked, this, &TFormQuote::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TFormQuote::CheckBox2Click);
    connect(BtnQuote, &QPushButton::clicked, this, &TFormQuote::BtnQuoteClick);
    connect(CheckBox, &QCheckBox::clicked, this, &TFormQuote::CheckBoxClick);
    connect(ComboBox, &QComboBox::activated, this, &TFormQuote::ComboBoxChange);
    connect(Timer, &QTimer::timeout, this, &TFormQuote::TimerTimer);
    connect(Button2, &QPushButton::clicked, this, &TFormQuote::Button2Click);
    Button2->installEventFilter(this);
    Edit2->installEventFilter(this);
    connect(Button3, &QPushButton::clicked, this, &TFormQuote::Button3Click);
    connect(PortName, &QPushButton::clicked, this, &TFormQuote::PortNameClick);
    connect(Portfolio, &QLineEdit::textChanged, this, &TFormQuote::PortfolioChange);

    // "RealTime" page
    connect(RT1, &QuoteGrid::click, this, &TFormQuote::RT1Click);
    connect(BtnQuote1, &QPushButton::clicked, this, &TFormQuote::BtnQuote1Click);
    connect(CheckBox3, &QCheckBox::clicked, this, &TFormQuote::CheckBox3Click);
    connect(ComboBox1, &QComboBox::activated, this, &TFormQuote::ComboBox1Change);
    connect(Timer1, &QTimer::timeout, this, &TFormQuote::Timer1Timer);
    connect(Button1, &QPushButton::clicked, this, &TFormQuote::Button1Click);
    connect(Portfolio1, &QLineEdit::textChanged, this, &TFormQuote::Portfolio1Change);

    // Menus
    connect(Alphabetically1, &QAction::triggered, this, &TFormQuote::Alphabetically1Click);
    connect(byChange1, &QAction::triggered, this, &TFormQuote::byChange1Click);
    connect(About1, &QAction::triggered, this, &TFormQuote::About1Click);
    connect(AddingStockSymbols1, &QAction::triggered, this, &TFormQuote::AddingStockSymbols1Click);
    connect(Aboutautomaticrefreshfeature1, &QAction::triggered, this,
            &TFormQuote::Aboutautomaticrefreshfeature1Click);
    connect(Aboutautomaticsort1, &QAction::triggered, this, &TFormQuote::Aboutautomaticsort1Click);
    connect(SoftwareLicenseAgreement1, &QAction::triggered, this,
            &TFormQuote::SoftwareLicenseAgreement1Click);
    connect(Reduced1, &QAction::triggered, this, &TFormQuote::Reduced1Click);
    connect(Normal, &QAction::triggered, this, &TFormQuote::NormalClick);
    connect(Enlarged1, &QAction::triggered, this, &TFormQuote::Enlarged1Click);
}

bool TFormQuote::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Button2 && event->type() == QEvent::FocusOut) {
        Button2Exit();
    } else if (watched == Edit2 && event->type() == QEvent::KeyPress) {
        Edit2KeyDown(static_cast<QKeyEvent*>(event)->key());
    }
    return QMainWindow::eventFilter(watched, event);  // the event goes on as usual
}

// ---- Start, tabs, "Get Quotes" ----

void TFormQuote::FormCreate() {
    SavedWidth = width();
    SavedHeight = height();
    RT1->SetDefaultRowHeight(kRt1RowHeight);
    QT1->SetDefaultRowHeight(kQt1RowHeight);
}

void TFormQuote::BtnQuoteClick() {
    // One load per tab: a click or a tick while the tab's load runs starts nothing.
    if (DelayedLoad.Running() || !BtnQuote->isEnabled()) {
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

// ---- Window sizing ----

void TFormQuote::ScaleContents(int multiplier, int divisor) {
    // The window's font first, so that the labels that follow it measure their captions in it.
    PgC1->setFont(ScaledFont(PgC1->font(), multiplier, divisor));
    for (QWidget* page : {Quotes, RealTime, Historical}) {
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect bounds = control->geometry();
            const int left = ScaleRounded(bounds.left(), multiplier, divisor);
            const int top = ScaleRounded(bounds.top(), multiplier, divisor);
            const int right = ScaleRounded(bounds.left() + bounds.width(), multiplier, divisor);
            const int bottom = ScaleRounded(bounds.top() + bounds.height(), multiplier, divisor);
            control->setGeometry(left, top, right - left, bottom - top);
            if (control->testAttribute(Qt::WA_SetFont)) {
                control->setFont(ScaledFont(control->font(), multiplier, divisor));
            }
            // A one-line label keeps the size of its caption, whatever the rounding of its font.
            auto* label = qobject_cast<QLabel*>(control);
            if (label != nullptr && !label->wordWrap()) {
                label->adjustSize();
            }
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
            ScaleContents(kWholePercent, kEnlargedContents);
        }
        ScaleContents(kReducedContents, kWholePercent);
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
            ScaleContents(kWholePercent, kReducedContents);
        }
        ScaleContents(kEnlargedContents, kWholePercent);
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
        ScaleContents(kWholePercent,
                      windowSize_ == WindowSize::Reduced ? kReducedContents : kEnlargedContents);
        windowSize_ = WindowSize::Normal;
        SetBorderResizable(false);
    }
    ShowSizeChecks();
}

// ---- Grid display ----

void TFormQuote::QT1Click() {
    Edit1->setText(QT1->Cell(0, QT1->Row()));
}

void TFormQuote::RT1Click() {
    Edit1->setText(RT1->Cell(0, RT1->Row()));
}

bool TFormQuote::FirstCellStartsWithSearchText() const {
    const QString search = Edit2->text();
    const QString cell = QT1->Cell(0, 0);
    if (cell.size() < search.size()) {
        return false;
    }
    return platform::CompareTextIgnoreCase(cell.left(search.size()).toStdString(),
                                           search.toStdString()) == 0;
}

void TFormQuote::QT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect) {
    const CellStyle& style = *cellStyle_;
    const QBrush* background = ARow % 2 != 0 ? &style.oddRow : &style.evenRow;
    // While a find runs, its row is marked; row 0 only when it really starts with the text.
    if (!Button2->isEnabled() && ARow == QT1->Row() &&
        (ARow != 0 || FirstCellStartsWithSearchText())) {
        background = &style.foundRow;
    }
    SetColumnWidths(*QT1, kQt1Weights, kQt1WidthMargin, kQt1WidthDivisor);

    const bool falling =
        ARow >= 0 && ARow < quote::kTableCapacity && Session.QuoteTbl.PctChanges[ARow] < 0.0f;
    painter.setFont(style.font);
    painter.setPen(falling ? style.fall : style.rise);
    painter.fillRect(rect, *background);
    painter.setClipRect(rect);
    painter.drawText(QPoint(rect.left() + kQt1TextLeft, rect.top() + kQt1TextTop + style.ascent),
                     QT1->Cell(ACol, ARow));
    painter.setClipping(false);
}

void TFormQuote::RT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect) {
    const CellStyle& style = *cellStyle_;
    const QBrush& background = ARow % 2 != 0 ? style.oddRow : style.evenRow;
    SetColumnWidths(*RT1, kRt1Weights, kRt1WidthMargin, kRt1WidthDivisor);

    const QPen* pen = &style.plain;
    if ((ACol == kRtChangeColumn || ACol == kRtAfterHoursColumn) && ARow >= 0 &&
        ARow < quote::kTableCapacity) {
        const float indicator = ACol == kRtChangeColumn
                                    ? Session.RtQuoteTbl.ChangeIndicators[ARow]
                                    : Session.RtQuoteTbl.AfterHoursIndicators[ARow];
        if (indicator > 0.0f) {
            pen = &style.rise;
        } else if (indicator < 0.0f && indicator > quote::kIndicatorThreshold) {
            pen = &style.fall;
        }
    }
    painter.setFont(style.font);
    painter.setPen(*pen);
    painter.fillRect(rect, background);
    painter.setClipRect(rect);
    painter.drawText(QPoint(rect.left() + kRt1TextLeft, rect.top() + kRt1TextTop + style.ascent),
                     RT1->Cell(ACol, ARow));
    painter.setClipping(false);
}
