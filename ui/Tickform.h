#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/Settings.h"
#include "quote/LoadController.h"
#include "quote/PageConnection.h"
#include "quote/Palette.h"
#include "quote/QuoteServer.h"
#include "quote/QuoteSession.h"
#include "quote/SourceKeyRing.h"
#include "quote/SourceReport.h"
#include "ui/RowTextStore.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QColor;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class QStatusBar;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace ui {

class ElidedLabel;
class QuoteGrid;
class Qt1Rows;
class Rt1Rows;
class DelayedTabView;
class RtTabView;
class SortView;
class THelpAddSym;
class THelpRefresh;
class THelpAutoSort;
class TAboutForm;
class TLicenseAgr;
class TCreatePort1;
class TAlertsForm;
class TQuoteSourceForm;
class AlertWatch;
class HoldingsTab;
class THoldingsForm;
class DayPathWatch;
class TChartForm;
namespace look {
struct CellStyle;
}

// The one main window: three tabs ("Quotes", "RealTime", "Portfolios"), the menus, the grids and
// every handler. Controls keep the names of the window definition and are public: the tab views,
// the dialogs and the tests reach them as members.
class TFormQuote : public QMainWindow {
    Q_OBJECT

  public:
    explicit TFormQuote(QuoteSession& session = DefaultQuoteSession(), QWidget* parent = nullptr);
    ~TFormQuote() override;

    QuoteSession& Session;  // the quote tables and parsers the window shows

    // ---- Window, tabs and menus (window construction) ----
    QTabWidget* PgC1 = nullptr;     // the tabs over the whole client area; carry the window font
    QWidget* Quotes = nullptr;      // "Quotes" page: delayed quotes
    QWidget* RealTime = nullptr;    // "RealTime" page: real-time quotes
    QWidget* Historical = nullptr;  // "Portfolios" page: the portfolio editor

    QMenu* Sort1 = nullptr;                            // "Sort" menu
    QAction* Alphabetically1 = nullptr;                // Sort > Alphabetically (Ctrl+A)
    QAction* byChange1 = nullptr;                      // Sort > by %Change (Ctrl+R)
    QMenu* Help1 = nullptr;                            // "Help" menu
    QAction* About1 = nullptr;                         // Help > About Ticklane
    QAction* AddingStockSymbols1 = nullptr;            // Help > Add/Delete Stock Symbols
    QAction* Aboutautomaticrefreshfeature1 = nullptr;  // Help > Automatic Refresh Feature
    QAction* Aboutautomaticsort1 = nullptr;            // Help > Automatic Sort Options
    QMenu* ProductInformation1 = nullptr;              // "Product Info" menu
    QAction* SoftwareLicenseAgreement1 = nullptr;      // Product Info > Software License Agreement
    QMenu* WindowSizing1 = nullptr;  // "Window Sizing" menu; exactly one of its items is checked
    QAction* Reduced1 = nullptr;     // Window Sizing > Reduced
    QAction* Normal = nullptr;       // Window Sizing > Normal (checked at start)
    QAction* Enlarged1 = nullptr;    // Window Sizing > Enlarged
    // Window Sizing > Resizable, after a separator: the window can be resized and the grids take
    // the room (an addition: off by default, remembered in the settings file)
    QAction* Resizable1 = nullptr;
    // "Options", after the menus above (TickformOptions.cpp); every option is off by default.
    QMenu* Options1 = nullptr;
    QAction* PriceAlerts1 = nullptr;
    QAction* ColourBlindPalette1 = nullptr;
    QAction* MarkStaleQuotes1 = nullptr;
    QAction* ExportQuotes1 = nullptr;
    QAction* HoldingsTab1 = nullptr;  // "Holdings Tab": the tab also without a holdings file
    // "Holdings Currency...": the currency of the holdings' totals (default: the one most of the
    // portfolio is quoted in), remembered
    QAction* HoldingsCurrency1 = nullptr;
    QAction* TodayColumn1 = nullptr;  // "Today Column in Holdings": each position's day drawn
    QAction* ChartWindow1 = nullptr;  // "Charts in Ticklane's Window": Display Details here
    QAction* QuoteSource1 = nullptr;  // Options > Quote Source...

    // ---- "Quotes" page ----
    // Column headers of QT1: "Last Trade" above "Symbol", "Time", "Price", "Change", "%Change",
    // "Volume".
    QLabel *Label16 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
    QuoteGrid* QT1 = nullptr;             // grid of the delayed quote rows
    QCheckBox* CheckBox1 = nullptr;       // "Automatic alphabetical sort" after a load
    QCheckBox* CheckBox2 = nullptr;       // "Automatic sort by %change" after a load
    QPushButton* BtnQuote = nullptr;      // "Get Quotes": starts a delayed load
    QCheckBox* CheckBox = nullptr;        // switches the Quotes tab's automatic refresh
    QComboBox* ComboBox = nullptr;        // interval of the Quotes tab's refresh
    QFrame* Bevel1 = nullptr;             // frames the tool row
    QLineEdit* Edit2 = nullptr;           // search text of Find symbol
    QPushButton* Button2 = nullptr;       // "Find symbol"; disabled while a find runs
    QLineEdit* Edit1 = nullptr;           // symbol for the chart page; a grid click fills it
    QPushButton* Button3 = nullptr;       // "Display Details": opens the chart page of Edit1
    QLineEdit* Portfolio = nullptr;       // name of the delayed portfolio (read-only)
    QPushButton* PortName = nullptr;      // "Select Portfolio" of the Quotes tab
    QLabel* AdvLabel = nullptr;           // "Adv" caption, green
    QLineEdit* Adv = nullptr;             // number of advancers of the last load
    QLabel* Label1 = nullptr;             // "Decl" caption, red
    QLineEdit* Decl = nullptr;            // number of decliners of the last load
    QLabel* Label2 = nullptr;             // "UnChg" caption, blue
    QLineEdit* NoChg = nullptr;           // number of unchanged stocks of the last load
    QStatusBar* StatusBar1 = nullptr;     // progress texts of the delayed load
    ElidedLabel* SourceField1 = nullptr;  // right of StatusBar1: source and trouble of the load
    RowTextStore DisplayQR;   // hidden row-text store of the delayed rows; Find selects in it
    QTimer* Timer = nullptr;  // refresh timer of the Quotes tab

    // ---- "RealTime" page ----
    // Column headers of RT1: "Symbol", "Time", "Trade", "Change", "After Hrs Chg", "Bid", "Ask".
    QLabel *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr,
           *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr;
    QuoteGrid* RT1 = nullptr;             // grid of the real-time quote rows
    QPushButton* BtnQuote1 = nullptr;     // "Get Quotes": starts a real-time load
    QCheckBox* CheckBox3 = nullptr;       // switches the RealTime tab's automatic refresh
    QComboBox* ComboBox1 = nullptr;       // interval of the RealTime tab's refresh
    QLineEdit* Portfolio1 = nullptr;      // name of the real-time portfolio (read-only)
    QPushButton* Button1 = nullptr;       // "Select Portfolio" of the RealTime tab
    QStatusBar* StatusBar2 = nullptr;     // progress texts of the real-time load
    ElidedLabel* SourceField2 = nullptr;  // right of StatusBar2: source and trouble of the load
    RowTextStore DisplayQR1;              // hidden row-text store of the real-time rows
    QTimer* Timer1 = nullptr;             // refresh timer of the RealTime tab

    // ---- "Portfolios" page ----
    QLabel* StaticText12 = nullptr;  // name of the list open in the editor; shown while one is open
    QPlainTextEdit* RichEdit2 = nullptr;  // the editor: one symbol per line
    QPushButton* Button5 = nullptr;       // "Edit Portfolio": opens a list into the editor
    QPushButton* Button6 = nullptr;       // "Create Portfolio": names a new list
    QPushButton* Button7 = nullptr;       // "Save": writes the editor's list
    QPushButton* Button8 = nullptr;       // "Cancel": drops the editor's list
    QPlainTextEdit* RichEdit3 = nullptr;  // help text beside the editor; shown while a list is open

    // ---- Windows created at start-up, hidden until a command shows them (not owned) ----
    THelpAddSym* HelpAddSym = nullptr;      // "Add/Delete Stock Symbols" help
    THelpRefresh* HelpRefresh = nullptr;    // "Automatic Refresh Feature" help
    THelpAutoSort* HelpAutoSort = nullptr;  // "Automatic Sort Options" help
    TAboutForm* AboutForm = nullptr;        // "About Ticklane" box
    TLicenseAgr* LicenseAgr = nullptr;      // "Software License Agreement" box
    TCreatePort1* CreatePort1 = nullptr;    // "Create Portfolio" dialog
    TAlertsForm* AlertsForm = nullptr;      // "Price Alerts" dialog, made on first use
    QSystemTrayIcon* TrayIcon = nullptr;    // alert fallback, made on the first alert that needs it
    // "Holdings" page after "Portfolios", in the tabs only while it is wanted (TickformHoldings)
    HoldingsTab* HoldingsPage = nullptr;
    THoldingsForm* HoldingsForm = nullptr;  // "Edit Holdings" dialog, made on first use
    // The day's path (TickformDayPath): the holdings' days fetched after each delayed load while
    // the "Today" column is shown, and the chart window, made on first use.
    DayPathWatch* HoldingsDays = nullptr;
    TChartForm* ChartForm = nullptr;
    // The exchange rates of the holdings, fetched after each delayed load that needs them
    // (TickformHoldings).
    DayPathWatch* HoldingsRates = nullptr;

    // ---- Private fields of the window definition ----
    int SavedHeight = 0;      // outer height at start: the Normal height
    int SavedWidth = 0;       // outer width at start: the Normal width
    QString EditedPortfolio;  // bare name of the list open in the editor
    QString EditedFolder;     // folder that list belongs to; Save writes there
    // The folder each tab's portfolio was chosen in, so that a file dialog of the other tab or
    // the editor never moves it; empty: the working folder (the start, or a path in the box).
    QString PortfolioFolder;
    QString PortfolioFolder1;

    // ---- Settings the tests may change ----
    quote::QuoteServer Server = quote::CurrentQuoteServer();  // the quote site the loads ask
    quote::ExchangeTiming Timing;                             // the loads' waits and time limits
    int PortfolioPauseMs = 1000;                              // pause after a portfolio choice
    int FindPauseMs = 500;                                    // pause after a find
    // Asks the user for a file (the "Select Portfolio" and "Edit Portfolio" dialogs); returns
    // the full path or an empty text. Tests replace it.
    std::function<QString()> ChooseFile;
    // Asks for the file "Export Quotes..." writes; returns the full path or an empty text.
    std::function<QString()> ChooseExportFile;
    // Stops the private quote site and starts the one a "Quote Source..." choice asks for; the
    // site the loads ask from then on, or the reason there is none. Set by the program; without
    // it a choice is only remembered.
    std::function<platform::Result<quote::QuoteServer>(const std::string& choice)>
        SwitchQuoteSource;
    // The quote site set by --quote-host or TICKLANE_QUOTE_HOST ("host:port"), which wins over
    // any choice; empty when none is set.
    QString FixedQuoteHost;
    // Opens the "Quote Source..." dialog modally; tests answer it in its place.
    std::function<void(TQuoteSourceForm&)> RunQuoteSourceDialog;
    // The keys of the keyed sources for this session (set by the program; none without it). A
    // private site that may ask a keyed source starts only once they are read.
    quote::SourceKeyRing* Keys = nullptr;
    // The quotesite program the dialog's "Test" runs (beside the program's own file).
    QString QuoteSiteProgram;
    // Starts the session's own quote site, set by the program when that site waits for the keys:
    // the first load runs it once they are read. The site the loads ask, or why there is none.
    std::function<platform::Result<quote::QuoteServer>()> StartSiteAfterKeys;

    // The owners of each tab's load: "a load runs" from the click until the step that enables
    // the button again, so a click or a tick in between starts no second load. Closing the
    // window stops and joins them.
    quote::LoadController DelayedLoad;
    quote::LoadController RtLoad;

  public slots:
    // Start, tabs, automatic sort boxes, window sizing
    void FormCreate();       // records the Normal size and layout, sets the grids' row heights
    void BtnQuoteClick();    // starts a delayed load (BtnQuote, Timer)
    void BtnQuote1Click();   // starts a real-time load (BtnQuote1, Timer1)
    void QuotesShow();       // the Quotes page was shown: repaints the window
    void RealTimeShow();     // the RealTime page was shown: repaints the window
    void CheckBox1Click();   // keeps at most one automatic sort checked
    void CheckBox2Click();   // keeps at most one automatic sort checked
    void Reduced1Click();    // Window Sizing > Reduced: contents 80 %, window 85 %
    void NormalClick();      // Window Sizing > Normal: the start size and layout
    void Enlarged1Click();   // Window Sizing > Enlarged: contents and window 115 %
    void Resizable1Click();  // Window Sizing > Resizable: the border resizable or fixed again

    // Grid display
    void QT1Click();  // a click or row change in QT1: its symbol to Edit1
    void RT1Click();  // a click or row change in RT1: its symbol to Edit1

    // Automatic refresh
    void CheckBoxClick();    // switches the Quotes tab's refresh on or off
    void ComboBoxChange();   // a new interval for the Quotes tab's refresh
    void TimerTimer();       // a refresh tick of the Quotes tab
    void CheckBox3Click();   // switches the RealTime tab's refresh on or off
    void ComboBox1Change();  // a new interval for the RealTime tab's refresh
    void Timer1Timer();      // a refresh tick of the RealTime tab

    // Find symbol, chart details, menus
    void Button2Click();              // Find symbol: marks and selects the first equal symbol
    void Button2Exit();               // the user left the Find button: row 0 becomes current
    void Edit2KeyDown(int key);       // Enter in the search box runs the find
    void Button3Click();              // opens the chart page of Edit1's symbol
    void Alphabetically1Click();      // starts the alphabetical sort
    void byChange1Click();            // starts the sort by %change
    void About1Click();               // shows the About box
    void AddingStockSymbols1Click();  // shows the Add/Delete help
    void Aboutautomaticrefreshfeature1Click();  // shows the refresh help
    void Aboutautomaticsort1Click();            // shows the automatic-sort help
    void SoftwareLicenseAgreement1Click();      // shows the licence

    // Portfolio files and editor
    void PortNameClick();       // chooses the delayed portfolio
    void Button1Click();        // chooses the real-time portfolio
    void PortfolioChange();     // a new delayed portfolio: blanks QT1
    void Portfolio1Change();    // a new real-time portfolio: blanks RT1
    void Button5Click();        // opens a list into the editor
    void Button6Click();        // shows the Create Portfolio dialog
    void Button7Click();        // saves the open list after asking
    void MarkPortfolioLines();  // marks the editor's lines a load would not take as meant
    void Button8Click();        // drops the open list after asking

    // Options
    void PriceAlerts1Click();
    void ColourBlindPalette1Click();
    void MarkStaleQuotes1Click();
    void ExportQuotes1Click();
    void HoldingsTab1Click();  // remembers the choice and shows or hides the tab
    // The holdings currency chosen in a small dialog, remembered; the tab converts into it.
    void HoldingsCurrency1Click();
    void TodayColumn1Click();  // remembers the choice, shows or hides the column, fetches
    void ChartWindow1Click();  // remembers the choice for the next "Display Details"
    void EditHoldingsClick();  // "Edit Holdings..." of the Holdings page
    void QuoteSource1Click();  // the dialog; the choice is saved and used from the next load
    // Saves a choice and has the next load (of either tab) use it.
    void ChooseQuoteSource(const std::string& choice);

  public:
    // Cell painting, called by the grids for every cell they repaint.
    // One QT1 cell: row shading, the find mark, the rise or fall colour of the row.
    void QT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect);
    // One RT1 cell: row shading, the colours of the two change columns.
    void RT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect);

    // Set up by the window constructor, implemented with their features:
    void SetUpRefreshLists();    // the items of ComboBox and ComboBox1
    void SetUpFileChooser();     // the file dialog behind ChooseFile, unless a test set one
    void BuildOptionsMenu();     // the "Options" menu, after the other menus
    void BuildHoldingsTab();     // the "Holdings" page and its Options item, after the menu
    void BuildDayPathOptions();  // the Options items of the day's path, after "Holdings Tab"
    // Fetches the days of the holdings' positions while the "Today" column is shown.
    void FetchHoldingsDays();
    // "Display Details" in the chart window: the year and the day of the symbol.
    void OpenChartWindow(const std::string& symbol);
    // Stops the fetches of days' paths (the window closes).
    void StopDayPaths();

    // The Holdings tab is in the tabs when the option is on or the delayed portfolio has a
    // holdings file; it follows the portfolio box and each completed delayed load.
    void UpdateHoldingsTab();
    void HoldingsAfterLoad();
    // Fetches the exchange rates the holdings' figures need, when they need any.
    void FetchHoldingsRates();

    // After each completed load of a tab: checks the price alerts of its portfolio and says
    // every firing (a desktop notification, else a tray message, else the tab's status bar).
    void CheckAlertsAfterLoad(bool realTime);
    // The CSV of the rows of the tab in front (the "Quotes" tab when "Portfolios" is in front; the
    // holdings, with their currencies and rates, when "Holdings" is).
    std::string FrontTabCsv() const;
    // The palette and the stale-row mark the settings choose.
    void ApplyDisplayOptions();
    // Rise and fall colours of the grids, the count captions and the holdings tab.
    void ApplyPalette(const quote::Palette& palette);
    bool MarksStaleQuotes() const { return markStale_; }
    // The source the latest load of either tab named (the about box's), empty before any.
    const QString& LatestSourceLabel() const { return latestSourceLabel_; }
    // The text colours of rising and falling rows in both grids (cell painting).
    void SetCellColours(const QColor& rise, const QColor& fall);
    // The shades of the grids' rows and their plain text (cell painting).
    void SetRowShades(const quote::RowShades& rows);

  protected:
    // Running loads are stopped and joined before the window goes.
    void closeEvent(QCloseEvent* event) override;
    // A new desktop palette: the grids, captions and holdings follow it.
    void changeEvent(QEvent* event) override;
    // A window of another size than its sizing item's gives the grids the room it has more or
    // less (the user's resize, or a screen too small for it).
    void resizeEvent(QResizeEvent* event) override;
    // Once shown, the window manager's frame is known: a window that does not fit the screen's
    // free area is made to.
    void showEvent(QShowEvent* event) override;
    // Focus loss of Button2 and key presses in Edit2 reach their handlers through here, and the
    // menu short-cuts are kept from the text boxes.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<DelayedTabView> delayedView_;  // what the delayed load does to the window
    std::unique_ptr<RtTabView> rtView_;            // what the real-time load does to the window
    std::unique_ptr<SortView> sortView_;           // what a sort rewrites
    std::unique_ptr<Qt1Rows> qt1Rows_;             // what QT1 shows of the delayed table
    std::unique_ptr<Rt1Rows> rt1Rows_;             // what RT1 shows of the real-time table
    std::unique_ptr<AlertWatch> alertWatch_;       // the price alerts of both tabs
    bool markStale_ = false;                       // stale rows drawn in italics
    quote::SourceReport delayedSource_;            // where the last load of each tab got quotes
    quote::SourceReport rtSource_;
    std::string pendingSource_;  // a chosen source the next load switches to
    // Switches to the pending source (or starts the site that waited for the keys) when no load
    // runs; false when it could not (said in a box) or the keys are still being read, in which
    // case the tab's load starts once they are.
    bool ApplyPendingSource(bool realTime);
    bool PendingSiteUsesKeys() const;
    void KeysLoaded();  // the loads that waited for the keys start now
    bool delayedWaitsForKeys_ = false;
    bool rtWaitsForKeys_ = false;
    // Keeps the Options menu's choices in the settings file; a failed save is said in a box, and
    // the choice holds for this run.
    void SaveSettings(const platform::Settings& settings);

    // Where the quotes come from (TickformSource.cpp)
    void BuildSourceFields();
    // The title, the tab's source field and the About box after a load of that tab; the first
    // load that finds no source at all says so in a box.
    void ShowLoadSource(const quote::SourceReport& report, bool realTime);
    // The source fields' room in their status bars, after the bars' width changed.
    void FitSourceFields();
    bool noSourceSaid_ = false;  // the box of a load that found no source was shown
    QString latestSourceLabel_;  // the source the latest load of either tab named

    // Controls (TickformControls.cpp)
    void BuildControls();
    void BuildMenus();
    void BuildQuotesPage();
    void BuildRealTimePage();
    void BuildPortfoliosPage();
    void ConnectHandlers();

    // Window sizing (TickformSizing.cpp)
    enum class WindowSize { Reduced, Normal, Enlarged };
    WindowSize windowSize_ = WindowSize::Normal;
    struct ControlAtStart {
        QPointer<QWidget> control;
        QRect bounds;
        QFont font;
        bool ownFont = false;
    };
    std::vector<ControlAtStart> startLayout_;  // the pages' controls as FormCreate found them
    QFont startWindowFont_;
    void SetStartSize();
    void RecordStartLayout();
    void ScaleContents(int percent);  // percent of the start layout
    void SetSizePercent(int percent);
    void SetBorderResizable(bool resizable);
    void ShowSizeChecks();
    int contentsPercent_ = 100;  // the scale of the pages' contents: 80, 100 or 115
    bool resizable_ = false;     // Window Sizing > Resizable is on
    // The size the sizing item gives the window: the start size, 85 % or 115 % of it.
    QSize SizeOfSizingItem() const;
    // The contents of the pages at their scale, the grids grown or shrunk by the window's
    // difference from that size, and what lies below or above a grid moved with it.
    void FitContentsToWindow();
    // Shrinks a window larger than the screen's free area (less the frame) and moves it in.
    void FitToScreen();

    bool IsMenuShortcut(const QKeyEvent& key) const;

    // Cell painting (TickformCellPainting.cpp)
    std::unique_ptr<look::CellStyle> cellStyle_;
    void SetUpQuoteViews();
    void SetUpCellPainting();
    bool FirstCellStartsWithSearchText() const;
    void SelectPortfolioInto(QLineEdit& box, QString& folder);  // PortNameClick, Button1Click

  public:
    // The file a tab's portfolio box names: the box's text in the folder it was chosen in (a
    // full path in the box stands alone), in the file system's encoding.
    std::string PortfolioPath(const QLineEdit& box) const;

    friend class DelayedTabView;
    friend class RtTabView;
    friend class SortView;
};

}  // namespace ui
