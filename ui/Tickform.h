#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quote/PageConnection.h"
#include "quote/QuoteServer.h"
#include "ui/QuoteSession.h"
#include "ui/RowTextStore.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;

class QuoteGrid;
class DelayedTabView;
class RtTabView;
class SortView;
class THelpAddSym;
class THelpRefresh;
class THelpAutoSort;
class TAboutForm;
class TLicenseAgr;
class TCreatePort1;
namespace look {
struct CellStyle;
}

// The one main window: three tabs ("Quotes", "RealTime", "Portfolios"), the menus, the grids and
// every handler. Controls keep the names of the window definition and are public, as the loaders,
// the sorts, the dialogs and the tests reach them by name.
class TFormQuote : public QMainWindow {
    Q_OBJECT

  public:
    explicit TFormQuote(QuoteSession& session = DefaultQuoteSession(), QWidget* parent = nullptr);
    ~TFormQuote() override;

    QuoteSession& Session;

    // ---- Window, tabs and menus (window construction) ----
    QTabWidget* PgC1 = nullptr;
    QWidget* Quotes = nullptr;
    QWidget* RealTime = nullptr;
    QWidget* Historical = nullptr;

    QMenu* Sort1 = nullptr;
    QAction* Alphabetically1 = nullptr;
    QAction* byChange1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QAction* AddingStockSymbols1 = nullptr;
    QAction* Aboutautomaticrefreshfeature1 = nullptr;
    QAction* Aboutautomaticsort1 = nullptr;
    QMenu* ProductInformation1 = nullptr;
    QAction* SoftwareLicenseAgreement1 = nullptr;
    QMenu* WindowSizing1 = nullptr;
    QAction* Reduced1 = nullptr;
    QAction* Normal = nullptr;
    QAction* Enlarged1 = nullptr;

    // ---- "Quotes" page ----
    QLabel *Label16 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr;
    QuoteGrid* QT1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* BtnQuote = nullptr;
    QCheckBox* CheckBox = nullptr;
    QComboBox* ComboBox = nullptr;
    QFrame* Bevel1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button3 = nullptr;
    QLineEdit* Portfolio = nullptr;
    QPushButton* PortName = nullptr;
    QLabel* AdvLabel = nullptr;
    QLineEdit* Adv = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Decl = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* NoChg = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    RowTextStore DisplayQR;
    QTimer* Timer = nullptr;

    // ---- "RealTime" page ----
    QLabel *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr,
           *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr;
    QuoteGrid* RT1 = nullptr;
    QPushButton* BtnQuote1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Portfolio1 = nullptr;
    QPushButton* Button1 = nullptr;
    QStatusBar* StatusBar2 = nullptr;
    RowTextStore DisplayQR1;
    QTimer* Timer1 = nullptr;

    // ---- "Portfolios" page ----
    QLabel* StaticText12 = nullptr;
    QPlainTextEdit* RichEdit2 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button8 = nullptr;
    QPlainTextEdit* RichEdit3 = nullptr;

    // ---- Windows created at start-up, hidden until a command shows them (not owned) ----
    THelpAddSym* HelpAddSym = nullptr;
    THelpRefresh* HelpRefresh = nullptr;
    THelpAutoSort* HelpAutoSort = nullptr;
    TAboutForm* AboutForm = nullptr;
    TLicenseAgr* LicenseAgr = nullptr;
    TCreatePort1* CreatePort1 = nullptr;

    // ---- Private fields of the window definition ----
    int SavedHeight = 0;
    int SavedWidth = 0;
    QString EditedPortfolio;  // bare name of the list open in the editor
    QString EditedFolder;     // folder that list belongs to; Save writes there

    // ---- Settings the tests may change ----
    quote::QuoteServer Server = quote::CurrentQuoteServer();
    quote::ExchangeTiming Timing;
    int PortfolioPauseMs = 1000;  // pause after a portfolio choice
    int FindPauseMs = 500;        // pause after a find
    // Asks the user for a file (the "Select Portfolio" and "Edit Portfolio" dialogs); returns
    // the full path or an empty text. Tests replace it.
    std::function<QString()> ChooseFile;

    // A load of the tab is running: set when a load starts, cleared when it ended, so that a
    // click or a tick in between starts no second load.
    bool DelayedLoadRunning = false;
    bool RtLoadRunning = false;

  public slots:
    // Start, tabs, automatic sort boxes, window sizing
    void FormCreate();
    void BtnQuoteClick();
    void BtnQuote1Click();
    void QuotesShow();
    void RealTimeShow();
    void CheckBox1Click();
    void CheckBox2Click();
    void Reduced1Click();
    void NormalClick();
    void Enlarged1Click();

    // Grid display
    void QT1Click();
    void RT1Click();

    // Automatic refresh
    void CheckBoxClick();
    void ComboBoxChange();
    void TimerTimer();
    void CheckBox3Click();
    void ComboBox1Change();
    void Timer1Timer();

    // Find symbol, chart details, menus
    void Button2Click();
    void Button2Exit();
    void Edit2KeyDown(int key);
    void Button3Click();
    void Alphabetically1Click();
    void byChange1Click();
    void About1Click();
    void AddingStockSymbols1Click();
    void Aboutautomaticrefreshfeature1Click();
    void Aboutautomaticsort1Click();
    void SoftwareLicenseAgreement1Click();

    // Portfolio files and editor
    void PortNameClick();
    void Button1Click();
    void PortfolioChange();
    void Portfolio1Change();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();

  public:
    // Cell painting, called by the grids for every cell they repaint.
    void QT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect);
    void RT1DrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect);

    // Set up by the window constructor, implemented with their features:
    void SetUpRefreshLists();  // the items of ComboBox and ComboBox1
    void SetUpFileChooser();   // the file dialog behind ChooseFile, unless a test set one

  protected:
    // Focus loss of Button2 and key presses in Edit2 reach their handlers through here, and the
    // menu short-cuts are kept from the text boxes.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::unique_ptr<DelayedTabView> delayedView_;
    std::unique_ptr<RtTabView> rtView_;
    std::unique_ptr<SortView> sortView_;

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

    bool IsMenuShortcut(const QKeyEvent& key) const;

    // Cell painting (TickformCellPainting.cpp)
    std::unique_ptr<look::CellStyle> cellStyle_;
    void SetUpCellPainting();
    bool FirstCellStartsWithSearchText() const;

    friend class DelayedTabView;
    friend class RtTabView;
    friend class SortView;
};
