// The controls of the main window: the menus, the tab control and its three pages, and the
// connections of every control to its handler.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <span>

#include "quote/Palette.h"
#include "quote/PortfolioReader.h"
#include "ui/QuoteGrid.h"
#include "ui/RefreshIntervals.h"
#include "ui/Tickform.h"
#include "ui/WindowLook.h"

namespace ui {

namespace {

constexpr const char* kRefreshCaption = "Automatic  &Refresh Enabled";
constexpr const char* kGetQuotesCaption = "&Get Quotes";
constexpr const char* kSelectPortfolioCaption = "Sel&ect Portfolio";

// ---- "Portfolios" page ----
constexpr int kListNamePixels = 12;
// The blanks before each line break count when FitLinesUnwrapped measures the widest line.
constexpr const char* kEditorHint =
    "Add or Delete stock symbols in the box on \n"
    "the left.  Type only one symbol per line.  \n"
    "Click Save after making changes to the list \n"
    "on the left.  ";

// The help text of the "Portfolios" page fits its lines at the largest window size.
constexpr int kLargestFontPercent = 115;
constexpr int kFontWholePercent = 100;
// Extra pixels added to the measured text width, so the longest line does not fill the box
// exactly.
constexpr int kCaretRoom = 4;
// Gap in pixels kept free between the widened help box and the right edge of the page.
constexpr int kPageRightMargin = 4;
// Equals the width in kStatusBarBounds; a change to one needs the same change to the other.
constexpr int kPageWidth = 633;  // a page's width inside the tab control

// Pixels relative to the parent page at the Normal window size. The tables fill it by position, so
// the order left, top, width, height must stay.
struct Bounds {
    int left;
    int top;
    int width;
    int height;
};

// A control of the window: the member that holds it, its name and where it goes.
template <typename Control>
struct Placement {
    // Pointer to a member: the table names the field, and the build helpers store the new control
    // there through form.*member.
    Control* TFormQuote::*member;
    const char* name;
    Bounds bounds;
};

// A bold column header above a grid.
struct ColumnHeader {
    // There is no width or height here because MakeLabel derives both from the caption and the
    // font.
    QLabel* TFormQuote::*member;
    const char* name;
    const char* caption;
    int left;
    int top;
};

// What the two quote tabs have alike, each at its own place: the column headers, the grid, "Get
// Quotes" with the automatic refresh beside it, the portfolio box with "Select Portfolio", the
// status bar and the refresh timer.
struct QuoteTabPlan {
    // A view, not a copy: the header array must live as long as the plan, which the
    // namespace-level constants below do.
    std::span<const ColumnHeader> headers;
    Placement<QuoteGrid> grid;
    // Passed with rowHeight to the QuoteGrid constructor; the number of rows does not come from
    // the portfolio here.
    int gridRows;
    int rowHeight;
    // Only a starting width, since QT1DrawCell and RT1DrawCell set the widths again from their
    // weights whenever they paint a cell.
    int defaultColumnWidth;
    // Font of the grid widget itself. The cell painting sets the font of cellStyle_ before it
    // draws, so the text in the cells does not follow this value.
    int fontPixels;
    Placement<QPushButton> getQuotes;
    Placement<QCheckBox> refresh;
    Placement<QComboBox> refreshList;
    Placement<QLineEdit> portfolio;
    Placement<QPushButton> selectPortfolio;
    Placement<QStatusBar> statusBar;
    // Not a Placement, because a timer has no bounds and belongs to the form instead of the page.
    QTimer* TFormQuote::*timer;
    const char* timerName;
};

// Shared by both quote tabs. The bar covers y 475 to 494, so controls above it must end by 475.
constexpr Bounds kStatusBarBounds{0, 475, 633, 19};

// "Last Trade" sits in a row of its own above the other headers.
constexpr ColumnHeader kQt1Headers[] = {
    {&TFormQuote::Label16, "Label16", "Last Trade", 132, 0},
    {&TFormQuote::Label3, "Label3", "Symbol", 16, 16},
    {&TFormQuote::Label4, "Label4", "Time", 111, 16},
    {&TFormQuote::Label5, "Label5", "Price", 189, 16},
    {&TFormQuote::Label6, "Label6", "Change", 306, 16},
    {&TFormQuote::Label7, "Label7", "%Change", 390, 16},
    {&TFormQuote::Label8, "Label8", "Volume", 481, 16},
};

// Designated initializers must keep the field order of QuoteTabPlan. The grid ends at 34 + 306 =
// 340, which leaves a gap above the refresh box at 349; making the grid taller means moving the
// rows below it.
constexpr QuoteTabPlan kQuotesTab{
    .headers = kQt1Headers,
    .grid = {&TFormQuote::QT1, "QT1", {16, 34, 587, 306}},
    .gridRows = 40,
    .rowHeight = look::kQt1RowHeight,
    .defaultColumnWidth = 81,
    .fontPixels = 12,
    .getQuotes = {&TFormQuote::BtnQuote, "BtnQuote", {260, 361, 86, 25}},
    .refresh = {&TFormQuote::CheckBox, "CheckBox", {448, 349, 190, 17}},
    .refreshList = {&TFormQuote::ComboBox, "ComboBox", {448, 372, 145, 21}},
    .portfolio = {&TFormQuote::Portfolio, "Portfolio", {421, 410, 97, 24}},
    .selectPortfolio = {&TFormQuote::PortName, "PortName", {525, 410, 105, 20}},
    .statusBar = {&TFormQuote::StatusBar1, "StatusBar1", kStatusBarBounds},
    .timer = &TFormQuote::Timer,
    .timerName = "Timer",
};

// The left positions are placed by hand and not computed from kRt1Weights, so new column weights
// do not move the headers.
constexpr ColumnHeader kRt1Headers[] = {
    {&TFormQuote::Label9, "Label9", "Symbol", 33, 13},
    {&TFormQuote::Label10, "Label10", "Time", 98, 13},
    {&TFormQuote::Label11, "Label11", "Trade", 176, 13},
    {&TFormQuote::Label12, "Label12", "Change", 260, 13},
    {&TFormQuote::Label13, "Label13", "After Hrs Chg", 358, 13},
    {&TFormQuote::Label14, "Label14", "Bid", 468, 13},
    {&TFormQuote::Label15, "Label15", "Ask", 533, 13},
};

// The grid ends at 32 + 365 = 397, above the button at 408, and the interval list ends at 448 + 21
// = 469, just above the status bar at 475.
constexpr QuoteTabPlan kRealTimeTab{
    .headers = kRt1Headers,
    .grid = {&TFormQuote::RT1, "RT1", {32, 32, 576, 365}},
    .gridRows = 45,
    .rowHeight = look::kRt1RowHeight,
    .defaultColumnWidth = 100,
    .fontPixels = 16,
    .getQuotes = {&TFormQuote::BtnQuote1, "BtnQuote1", {267, 408, 88, 25}},
    .refresh = {&TFormQuote::CheckBox3, "CheckBox3", {32, 421, 229, 17}},
    .refreshList = {&TFormQuote::ComboBox1, "ComboBox1", {32, 448, 145, 21}},
    .portfolio = {&TFormQuote::Portfolio1, "Portfolio1", {388, 448, 105, 21}},
    .selectPortfolio = {&TFormQuote::Button1, "Button1", {501, 448, 116, 20}},
    .statusBar = {&TFormQuote::StatusBar2, "StatusBar2", kStatusBarBounds},
    .timer = &TFormQuote::Timer1,
    .timerName = "Timer1",
};

// Hands back the same pointer with its own type, so a control can be created, named and stored in
// one expression. It works for actions, menus and timers as well as widgets.
template <typename Control>
Control* Named(Control* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The position is absolute within the parent, so the parent must be given when the control is
// constructed. No layout moves or resizes the control afterwards.
template <typename Control>
Control* Placed(Control* control, const char* name, Bounds bounds) {
    control->setGeometry(bounds.left, bounds.top, bounds.width, bounds.height);
    return Named(control, name);
}

// A label takes the size of its caption.
QLabel* MakeLabel(QWidget* page, const char* name, const char* text, int left, int top,
                  const QFont* font = nullptr) {
    // Without a font of its own the label uses the one inherited from the page, which is why the
    // page must already be inside PgC1.
    auto* label = Named(new QLabel(QString::fromLatin1(text), page), name);
    if (font != nullptr) {
        label->setFont(*font);
    }
    // Must follow setFont, or the size would be that of the inherited font and a bold caption
    // could be cut. The label does not resize itself when its text changes later; that needs
    // another adjustSize.
    label->adjustSize();
    label->move(left, top);
    return label;
}

QPushButton* MakeButton(QWidget* page, const char* name, const char* caption, Bounds bounds) {
    return Placed(new QPushButton(QString::fromLatin1(caption), page), name, bounds);
}

QCheckBox* MakeCheckBox(QWidget* page, const char* name, const char* caption, Bounds bounds) {
    return Placed(new QCheckBox(QString::fromLatin1(caption), page), name, bounds);
}

QLineEdit* MakeEdit(QWidget* page, const char* name, Bounds bounds, const char* text = "") {
    return Placed(new QLineEdit(QString::fromLatin1(text), page), name, bounds);
}

QPlainTextEdit* MakeTextBox(QWidget* page, const char* name, Bounds bounds) {
    return Placed(new QPlainTextEdit(page), name, bounds);
}

// The help text keeps its lines as written: no wrapping, and the box as wide as its longest
// line at the largest window size, within the page.
void FitLinesUnwrapped(QPlainTextEdit& box, int pageWidth) {
    box.setLineWrapMode(QPlainTextEdit::NoWrap);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont largest = box.font();
    largest.setPixelSize(largest.pixelSize() * kLargestFontPercent / kFontWholePercent + 1);
    const QFontMetrics metrics(largest);
    int widest = 0;
    for (const QString& line : box.toPlainText().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const int margins =
        2 * static_cast<int>(box.document()->documentMargin()) + 2 * box.frameWidth() + kCaretRoom;
    const int wanted = widest * kFontWholePercent / kLargestFontPercent + margins;
    const int room = pageWidth - box.x() - kPageRightMargin;
    box.resize(std::clamp(wanted, box.width(), std::max(box.width(), room)), box.height());
}

QComboBox* MakeRefreshList(QWidget* page, const char* name, Bounds bounds) {
    auto* box = Placed(new QComboBox(page), name, bounds);
    // Qt shows this prompt only while the current index is -1. The list is still empty here;
    // SetUpRefreshLists adds the intervals at the end of BuildControls.
    box->setPlaceholderText(QString::fromLatin1(refresh::kRefreshListPrompt));
    box->setCurrentIndex(-1);
    return box;
}

QStatusBar* MakeStatusBar(QWidget* page, const char* name, Bounds bounds) {
    auto* bar = Placed(new QStatusBar(page), name, bounds);
    // A QStatusBar has a grip by default that resizes the whole window, which would be out of
    // place on a bar inside a page. This bar is also separate from the one
    // QMainWindow::statusBar() would create.
    bar->setSizeGripEnabled(false);
    return bar;
}

// The timer is left stopped; creating it starts no refresh.
QTimer* MakeTimer(QObject* owner, const char* name) {
    constexpr int kDesignedInterval = 3000;  // never used: the refresh sets its own first
    auto* timer = Named(new QTimer(owner), name);
    timer->setInterval(kDesignedInterval);
    return timer;
}

QuoteGrid* MakeGrid(QWidget* page, const QuoteTabPlan& plan) {
    auto* grid = Placed(new QuoteGrid(plan.gridRows, plan.rowHeight, page), plan.grid.name,
                        plan.grid.bounds);
    grid->setFont(look::MonoFontPixels(plan.fontPixels));
    // Tab and Shift+Tab go on to the next control, as everywhere else in the window; the arrow
    // keys move in the grid.
    grid->setTabKeyNavigation(false);
    for (int column = 0; column < QuoteGrid::kColumnCount; ++column) {
        grid->setColumnWidth(column, plan.defaultColumnWidth);
    }
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, look::ColourOf(quote::kEvenRowColour));
    grid->setPalette(palette);
    return grid;
}

// The headers and the grid of a quote tab.
void BuildGridAndHeaders(TFormQuote& form, QWidget* page, const QuoteTabPlan& plan) {
    const QFont header = look::SansFont(look::kHeaderFontPixels, true);
    for (const ColumnHeader& label : plan.headers) {
        // The member selection binds tighter than .*, so this reads as form.*(label.member) and
        // assigns the field the table names.
        form.*label.member =
            MakeLabel(page, label.name, label.caption, label.left, label.top, &header);
    }
    form.*plan.grid.member = MakeGrid(page, plan);
}

// "Get Quotes", the refresh check box and its interval list.
void BuildQuoteAndRefresh(TFormQuote& form, QWidget* page, const QuoteTabPlan& plan) {
    form.*plan.getQuotes.member =
        MakeButton(page, plan.getQuotes.name, kGetQuotesCaption, plan.getQuotes.bounds);
    form.*plan.refresh.member =
        MakeCheckBox(page, plan.refresh.name, kRefreshCaption, plan.refresh.bounds);
    form.*plan.refreshList.member =
        MakeRefreshList(page, plan.refreshList.name, plan.refreshList.bounds);
}

// The read-only portfolio box and its "Select Portfolio".
void BuildPortfolioChoice(TFormQuote& form, QWidget* page, const QuoteTabPlan& plan) {
    form.*plan.portfolio.member =
        MakeEdit(page, plan.portfolio.name, plan.portfolio.bounds, quote::kDefaultPortfolio);
    look::MarkReadOnly(form.*plan.portfolio.member);
    form.*plan.selectPortfolio.member = MakeButton(
        page, plan.selectPortfolio.name, kSelectPortfolioCaption, plan.selectPortfolio.bounds);
}

// The status bar and the refresh timer, last.
void BuildStatusAndTimer(TFormQuote& form, QWidget* page, const QuoteTabPlan& plan) {
    form.*plan.statusBar.member = MakeStatusBar(page, plan.statusBar.name, plan.statusBar.bounds);
    // Owned by the form, so it lives as long as the window and not just the page.
    form.*plan.timer = MakeTimer(&form, plan.timerName);
}

}  // namespace

// Must run once, before ConnectHandlers and SetUpCellPainting, which use the pointers stored here.
void TFormQuote::BuildControls() {
    BuildMenus();

    PgC1 = Named(new QTabWidget(this), "PgC1");
    // The tab control carries the window's font: the pages and every control without a font of
    // its own follow it, the menu bar does not.
    PgC1->setFont(look::SansFont(look::kWindowFontPixels));
    // The pages start without a parent; addTab takes ownership of them. Adding them before they
    // are filled lets their controls inherit the tab font, on which the label sizes and the help
    // box width depend.
    Quotes = Named(new QWidget, "Quotes");
    RealTime = Named(new QWidget, "RealTime");
    Historical = Named(new QWidget, "Historical");
    PgC1->addTab(Quotes, QStringLiteral("Quotes"));
    PgC1->addTab(RealTime, QStringLiteral("RealTime"));
    PgC1->addTab(Historical, QStringLiteral("Portfolios"));
    setCentralWidget(PgC1);

    BuildQuotesPage();
    BuildRealTimePage();
    // The source fields stand to the right of StatusBar1 and StatusBar2, both of which exist from
    // this point.
    BuildSourceFields();
    BuildPortfoliosPage();
    // Fills ComboBox and ComboBox1, so both quote pages must have been built.
    SetUpRefreshLists();
}

void TFormQuote::BuildMenus() {
    QMenuBar* bar = menuBar();
    Sort1 = Named(bar->addMenu(QStringLiteral("&Sort")), "Sort1");
    Alphabetically1 = Named(Sort1->addAction(QStringLiteral("&Alphabetically")), "Alphabetically1");
    Alphabetically1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    byChange1 = Named(Sort1->addAction(QStringLiteral("by %&Change")), "byChange1");
    byChange1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));

    Help1 = Named(bar->addMenu(QStringLiteral("&Help")), "Help1");
    About1 = Named(Help1->addAction(QStringLiteral("&About Ticklane")), "About1");
    AddingStockSymbols1 =
        Named(Help1->addAction(QStringLiteral("Add/&Delete Stock Symbols")), "AddingStockSymbols1");
    Aboutautomaticrefreshfeature1 =
        Named(Help1->addAction(QStringLiteral("Automatic &Refresh Feature")),
              "Aboutautomaticrefreshfeature1");
    Aboutautomaticsort1 =
        Named(Help1->addAction(QStringLiteral("Automatic &Sort Options")), "Aboutautomaticsort1");

    ProductInformation1 =
        Named(bar->addMenu(QStringLiteral("&Product Info")), "ProductInformation1");
    SoftwareLicenseAgreement1 =
        Named(ProductInformation1->addAction(QStringLiteral("Software &License Agreement")),
              "SoftwareLicenseAgreement1");

    WindowSizing1 = Named(bar->addMenu(QStringLiteral("&Window Sizing")), "WindowSizing1");
    Reduced1 = Named(WindowSizing1->addAction(QStringLiteral("&Reduced")), "Reduced1");
    Normal = Named(WindowSizing1->addAction(QStringLiteral("&Normal")), "Normal");
    Enlarged1 = Named(WindowSizing1->addAction(QStringLiteral("&Enlarged")), "Enlarged1");
    for (QAction* item : {Reduced1, Normal, Enlarged1}) {
        item->setCheckable(true);
    }
    ShowSizeChecks();
    WindowSizing1->addSeparator();
    Resizable1 = Named(WindowSizing1->addAction(QStringLiteral("Resi&zable")), "Resizable1");
    Resizable1->setCheckable(true);
}

// Each tab's controls are made in the order of the window definition, which is their keyboard
// order.
void TFormQuote::BuildQuotesPage() {
    QWidget* page = Quotes;
    BuildGridAndHeaders(*this, page, kQuotesTab);
    // Several rows may be selected at once; the current row is what the handlers use.
    QT1->setSelectionMode(QAbstractItemView::ContiguousSelection);

    CheckBox1 = MakeCheckBox(page, "CheckBox1", "Automatic a&lphabetical sort", {16, 352, 225, 17});
    CheckBox2 = MakeCheckBox(page, "CheckBox2", "Automatic sort by %&change", {16, 372, 238, 17});
    BuildQuoteAndRefresh(*this, page, kQuotesTab);

    Bevel1 = Placed(new QFrame(page), "Bevel1", {0, 404, 641, 37});
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Edit2 = MakeEdit(page, "Edit2", {19, 410, 47, 24});
    Button2 = MakeButton(page, "Button2", "&Find symbol", {72, 411, 91, 19});
    Edit1 = MakeEdit(page, "Edit1", {210, 410, 57, 24});
    Button3 = MakeButton(page, "Button3", "&Display Details", {273, 410, 109, 20});
    BuildPortfolioChoice(*this, page, kQuotesTab);

    // The rise and fall captions take their colours with the grids' (ApplyPalette).
    AdvLabel = MakeLabel(page, "AdvLabel", "Adv", 43, 453);
    Adv = MakeEdit(page, "Adv", {77, 449, 50, 24});
    Label1 = MakeLabel(page, "Label1", "Decl", 244, 453);
    Decl = MakeEdit(page, "Decl", {282, 449, 50, 24});
    Label2 = MakeLabel(page, "Label2", "UnChg", 475, 453);
    look::SetTextColour(Label2, look::ColourOf(quote::kUnchangedCaptionColour));
    NoChg = MakeEdit(page, "NoChg", {526, 449, 49, 24});
    // The counts are the load's to write.
    for (QLineEdit* count : {Adv, Decl, NoChg}) {
        look::MarkReadOnly(count);
    }
    BuildStatusAndTimer(*this, page, kQuotesTab);
}

// Differs from the Quotes page in its plan and in lacking the find, sort and count controls; a
// change to a shared helper affects both tabs.
void TFormQuote::BuildRealTimePage() {
    QWidget* page = RealTime;
    BuildGridAndHeaders(*this, page, kRealTimeTab);
    RT1->SetFocusFrame(true);
    BuildQuoteAndRefresh(*this, page, kRealTimeTab);
    BuildPortfolioChoice(*this, page, kRealTimeTab);
    BuildStatusAndTimer(*this, page, kRealTimeTab);
}

void TFormQuote::BuildPortfoliosPage() {
    QWidget* page = Historical;
    // Shows the name of the list open in the editor, sized to that name like every label.
    const QFont listName = look::SansFont(kListNamePixels, true);
    StaticText12 = MakeLabel(page, "StaticText12", quote::kDefaultPortfolio, 24, 31, &listName);
    StaticText12->hide();

    RichEdit2 = MakeTextBox(page, "RichEdit2", {24, 50, 209, 401});
    RichEdit2->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(RichEdit2, &QPlainTextEdit::textChanged, this, &TFormQuote::MarkPortfolioLines);

    Button5 = MakeButton(page, "Button5", "&Edit Portfolio", {328, 48, 113, 22});
    Button6 = MakeButton(page, "Button6", "&Create Portfolio", {328, 80, 113, 22});
    Button7 = MakeButton(page, "Button7", "Sa&ve", {328, 112, 113, 22});
    Button8 = MakeButton(page, "Button8", "Ca&ncel", {328, 144, 113, 22});

    RichEdit3 = MakeTextBox(page, "RichEdit3", {328, 216, 212, 253});
    RichEdit3->setFrameShape(QFrame::NoFrame);
    RichEdit3->setPlainText(QString::fromLatin1(kEditorHint));
    FitLinesUnwrapped(*RichEdit3, kPageWidth);
    RichEdit3->setReadOnly(true);
    RichEdit3->setFocusPolicy(Qt::ClickFocus);  // a hint to read, out of the Tab order
    QPalette hintPalette = RichEdit3->palette();
    hintPalette.setColor(QPalette::Base, hintPalette.color(QPalette::Button));
    RichEdit3->setPalette(hintPalette);
    RichEdit3->hide();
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

    // "Portfolios" page
    connect(Button5, &QPushButton::clicked, this, &TFormQuote::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TFormQuote::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &TFormQuote::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &TFormQuote::Button8Click);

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
    connect(Resizable1, &QAction::triggered, this, &TFormQuote::Resizable1Click);

    // F10 opens the first menu, as on other desktops; Alt and a menu's letter open that menu.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("MenuKey"));
    connect(menuKey, &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(Sort1->menuAction()); });

    // Every control reports to eventFilter: the menu short-cuts win over the keys of whatever
    // control has the focus, and Button2 and Edit2 reach their handlers.
    for (QWidget* control : findChildren<QWidget*>()) {
        control->installEventFilter(this);
    }
}

}  // namespace ui
