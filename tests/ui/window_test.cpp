// The main window offscreen: its definition, start state, the automatic-sort boxes, window
// sizing, and "Get Quotes" against the real quote site.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/WorkerThread.h"
#include "quote/QuoteServer.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "tests/ui/Captions.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CreatePortForm1.h"
#include "ui/QuoteGrid.h"
#include "ui/Tickform.h"

using ui::QuoteGrid;
using ui::TCreatePort1;
using ui::TFormQuote;

namespace {

class WindowTest : public testsupport::WindowInHomeFolder {
  protected:
    void TearDown() override {
        EXPECT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
        WindowInHomeFolder::TearDown();
    }

    QSize Size() const { return form_->size(); }
    std::vector<bool> SizeChecks() const {
        return {form_->Reduced1->isChecked(), form_->Normal->isChecked(),
                form_->Enlarged1->isChecked()};
    }
};

TEST_F(WindowTest, FixedWindowWithThreeTabsAndAClientAreaOf641By522) {
    EXPECT_EQ(form_->windowTitle(), "Ticklane");
    EXPECT_EQ(form_->centralWidget(), form_->PgC1);
    EXPECT_EQ(form_->PgC1->size(), QSize(641, 522));
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize()) << "the border is fixed";
    EXPECT_FALSE(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form_->windowFlags() & Qt::WindowMinimizeButtonHint);

    ASSERT_EQ(form_->PgC1->count(), 3);
    const QWidget* pages[] = {form_->Quotes, form_->RealTime, form_->Historical};
    const char* captions[] = {"Quotes", "RealTime", "Portfolios"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form_->PgC1->widget(i), pages[i]);
        EXPECT_EQ(form_->PgC1->tabText(i), captions[i]);
    }
    EXPECT_EQ(form_->PgC1->currentWidget(), form_->Quotes);
    EXPECT_EQ(QFontInfo(form_->PgC1->font()).pixelSize(), 11);
}

TEST_F(WindowTest, ControlsSitAtTheirBoundsWithTheirCaptions) {
    struct Case {
        QWidget* control;
        QRect bounds;
        const char* caption;  // nullptr: none to compare
    };
    TFormQuote& f = *form_;
    const Case cases[] = {
        {f.QT1, {16, 34, 587, 306}, nullptr},
        {f.CheckBox1, {16, 352, 225, 17}, "Automatic alphabetical sort"},
        {f.CheckBox2, {16, 372, 238, 17}, "Automatic sort by %change"},
        {f.BtnQuote, {260, 361, 86, 25}, "Get Quotes"},
        {f.CheckBox, {448, 349, 190, 17}, "Automatic  Refresh Enabled"},
        {f.ComboBox, {448, 372, 145, 21}, nullptr},
        {f.Bevel1, {0, 404, 641, 37}, nullptr},
        {f.Edit2, {19, 410, 47, 24}, ""},
        {f.Button2, {72, 411, 91, 19}, "Find symbol"},
        {f.Edit1, {210, 410, 57, 24}, ""},
        {f.Button3, {273, 410, 109, 20}, "Display Details"},
        {f.Portfolio, {421, 410, 97, 24}, "input.txt"},
        {f.PortName, {525, 410, 105, 20}, "Select Portfolio"},
        {f.Adv, {77, 449, 50, 24}, ""},
        {f.Decl, {282, 449, 50, 24}, ""},
        {f.NoChg, {526, 449, 49, 24}, ""},
        {f.StatusBar1, {0, 475, 633, 19}, nullptr},
        {f.RT1, {32, 32, 576, 365}, nullptr},
        {f.BtnQuote1, {267, 408, 88, 25}, "Get Quotes"},
        {f.CheckBox3, {32, 421, 229, 17}, "Automatic  Refresh Enabled"},
        {f.ComboBox1, {32, 448, 145, 21}, nullptr},
        {f.Portfolio1, {388, 448, 105, 21}, "input.txt"},
        {f.Button1, {501, 448, 116, 20}, "Select Portfolio"},
        {f.StatusBar2, {0, 475, 633, 19}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        EXPECT_EQ(c.control->geometry(), c.bounds);
        if (c.caption == nullptr) {
            continue;
        }
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(c.control)) {
            text = testsupport::Caption(button->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(c.control)) {
            text = edit->text();
        }
        EXPECT_EQ(text, c.caption);
    }
    for (const QLineEdit* box : {f.Portfolio, f.Portfolio1}) {
        EXPECT_TRUE(box->isReadOnly());
        // It looks like what it is: no box to type into.
        EXPECT_EQ(box->palette().color(QPalette::Base), box->palette().color(QPalette::Window));
    }

    struct LabelCase {
        QLabel* label;
        QPoint at;
        const char* caption;
        bool boldHeader;
    };
    const LabelCase labels[] = {
        {f.Label16, {132, 0}, "Last Trade", true},     {f.Label3, {16, 16}, "Symbol", true},
        {f.Label7, {390, 16}, "%Change", true},        {f.Label8, {481, 16}, "Volume", true},
        {f.Label13, {358, 13}, "After Hrs Chg", true}, {f.Label15, {533, 13}, "Ask", true},
        {f.AdvLabel, {43, 453}, "Adv", false},         {f.Label1, {244, 453}, "Decl", false},
        {f.Label2, {475, 453}, "UnChg", false},
    };
    for (const LabelCase& c : labels) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.label->pos(), c.at);
        EXPECT_EQ(c.label->text(), c.caption);
        if (c.boldHeader) {
            EXPECT_TRUE(c.label->font().bold());
            EXPECT_EQ(c.label->font().pixelSize(), 12);
        }
    }
    // Green, red and blue, each readable on the window (the rise and fall as the grids show them).
    EXPECT_EQ(f.AdvLabel->palette().color(QPalette::WindowText), QColor(0, 108, 0));
    EXPECT_EQ(f.Label1->palette().color(QPalette::WindowText), QColor(186, 0, 0));
    EXPECT_EQ(f.Label2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(WindowTest, GridsHaveTheirRowsFontsAndPlainLook) {
    struct Case {
        QuoteGrid* grid;
        int rows;
        int rowHeight;
        int fontPixels;
    };
    for (const Case& c : {Case{form_->QT1, 40, 16, 12}, Case{form_->RT1, 45, 12, 16}}) {
        SCOPED_TRACE(c.grid->objectName().toStdString());
        EXPECT_EQ(c.grid->model()->columnCount(), 7);
        EXPECT_EQ(c.grid->RowCount(), c.rows);
        EXPECT_EQ(c.grid->rowHeight(0), c.rowHeight);
        EXPECT_EQ(c.grid->rowHeight(c.rows - 1), c.rowHeight);
        EXPECT_EQ(c.grid->font().pixelSize(), c.fontPixels);
        EXPECT_TRUE(QFontInfo(c.grid->font()).fixedPitch());
        EXPECT_FALSE(c.grid->showGrid());
        EXPECT_FALSE(c.grid->horizontalHeader()->isVisible());
        EXPECT_FALSE(c.grid->verticalHeader()->isVisible());
        EXPECT_EQ(c.grid->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(c.grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(c.grid->Row(), 0);
    }
}

TEST_F(WindowTest, MenusInOrderWithShortCutsAndOneSizeChecked) {
    const QList<QAction*> menus = form_->menuBar()->actions();
    ASSERT_EQ(menus.size(), 5);  // "Options" comes after these (options_test)
    const char* titles[] = {"Sort", "Help", "Product Info", "Window Sizing"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(testsupport::Caption(menus[i]->text()), titles[i]);
    }
    struct Item {
        QMenu* menu;
        std::vector<QAction*> actions;
        std::vector<const char*> texts;
    };
    const Item items[] = {
        {form_->Sort1,
         {form_->Alphabetically1, form_->byChange1},
         {"Alphabetically", "by %Change"}},
        {form_->Help1,
         {form_->About1, form_->AddingStockSymbols1, form_->Aboutautomaticrefreshfeature1,
          form_->Aboutautomaticsort1},
         {"About Ticklane", "Add/Delete Stock Symbols", "Automatic Refresh Feature",
          "Automatic Sort Options"}},
        {form_->ProductInformation1,
         {form_->SoftwareLicenseAgreement1},
         {"Software License Agreement"}},
        {form_->WindowSizing1,
         {form_->Reduced1, form_->Normal, form_->Enlarged1, nullptr, form_->Resizable1},
         {"Reduced", "Normal", "Enlarged", "", "Resizable"}},
    };
    for (const Item& item : items) {
        ASSERT_EQ(item.menu->actions().size(), static_cast<qsizetype>(item.actions.size()));
        for (size_t i = 0; i < item.actions.size(); ++i) {
            QAction* shown = item.menu->actions()[static_cast<qsizetype>(i)];
            if (item.actions[i] == nullptr) {
                EXPECT_TRUE(shown->isSeparator());
                continue;
            }
            EXPECT_EQ(shown, item.actions[i]);
            EXPECT_EQ(testsupport::Caption(item.actions[i]->text()), item.texts[i]);
        }
    }
    EXPECT_EQ(form_->Alphabetically1->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(form_->byChange1->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_TRUE(form_->Reduced1->isCheckable());
    EXPECT_TRUE(form_->Resizable1->isCheckable());
    EXPECT_FALSE(form_->Resizable1->isChecked()) << "an addition: off until turned on";
    EXPECT_EQ(SizeChecks(), (std::vector<bool>{false, true, false}));
}

TEST_F(WindowTest, StartsIdleWithDefaultPortfoliosAndNoRefresh) {
    EXPECT_FALSE(form_->Timer->isActive());
    EXPECT_FALSE(form_->Timer1->isActive());
    for (QComboBox* box : {form_->ComboBox, form_->ComboBox1}) {
        EXPECT_EQ(box->currentIndex(), -1);
        EXPECT_EQ(box->placeholderText(), "Refresh Time");
    }
    for (QCheckBox* box : {form_->CheckBox1, form_->CheckBox2, form_->CheckBox, form_->CheckBox3}) {
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_TRUE(form_->BtnQuote->isEnabled());
    EXPECT_TRUE(form_->BtnQuote1->isEnabled());
    EXPECT_FALSE(form_->DelayedLoad.Running());
    EXPECT_FALSE(form_->RtLoad.Running());
    EXPECT_EQ(form_->SavedWidth, form_->width());
    EXPECT_EQ(form_->SavedHeight, form_->height());
}

TEST_F(WindowTest, AtMostOneAutomaticSortIsChecked) {
    QCheckBox& alpha = *form_->CheckBox1;
    QCheckBox& change = *form_->CheckBox2;
    struct Step {
        QCheckBox* clicked;
        bool alphaAfter;
        bool changeAfter;
    };
    const Step steps[] = {
        {&alpha, true, false},   // one box alone
        {&change, false, true},  // the other takes over
        {&alpha, true, false},   // and back
        {&alpha, false, false},  // unchecking changes nothing else
        {&change, false, true},
    };
    for (const Step& step : steps) {
        step.clicked->click();
        EXPECT_EQ(alpha.isChecked(), step.alphaAfter);
        EXPECT_EQ(change.isChecked(), step.changeAfter);
    }
}

TEST_F(WindowTest, WindowSizingRoundTripsAndPassesThroughNormal) {
    const QSize saved(form_->SavedWidth, form_->SavedHeight);
    ASSERT_EQ(Size(), saved);
    const QRect grid = form_->QT1->geometry();

    form_->Normal->trigger();  // already Normal: nothing moves, the check stays
    EXPECT_EQ(Size(), saved);
    EXPECT_EQ(SizeChecks(), (std::vector<bool>{false, true, false}));

    form_->Reduced1->trigger();
    EXPECT_EQ(Size(), QSize(saved.width() * 85 / 100, saved.height() * 85 / 100));
    EXPECT_EQ(form_->QT1->geometry(), QRect(13, 27, 469, 245));
    EXPECT_EQ(form_->QT1->rowHeight(0), 16) << "row heights stay";
    EXPECT_EQ(SizeChecks(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());

    const QSize reduced = Size();
    form_->Reduced1->trigger();
    EXPECT_EQ(Size(), reduced);
    EXPECT_EQ(SizeChecks(), (std::vector<bool>{true, false, false}));

    form_->Normal->trigger();
    EXPECT_EQ(Size(), saved);
    EXPECT_EQ(form_->QT1->geometry(), grid);
    EXPECT_EQ(SizeChecks(), (std::vector<bool>{false, true, false}));

    form_->Reduced1->trigger();
    form_->Enlarged1->trigger();
    EXPECT_EQ(Size(), QSize(saved.width() * 115 / 100, saved.height() * 115 / 100));
    EXPECT_EQ(SizeChecks(), (std::vector<bool>{false, false, true}));
    // 16,34 .. 603,340 scaled by 80 %, back by 100/80, then by 115 %.
    EXPECT_EQ(form_->QT1->geometry(), QRect(18, 39, 675, 352));
    for (QLabel* label : {form_->Label16, form_->Label3, form_->AdvLabel}) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << "caption cut off";
    }

    const QSize enlarged = Size();
    form_->Enlarged1Click();
    EXPECT_EQ(Size(), enlarged);

    form_->Reduced1Click();  // from Enlarged: through Normal
    EXPECT_EQ(Size(), QSize(saved.width() * 85 / 100, saved.height() * 85 / 100));
    EXPECT_EQ(form_->QT1->geometry(), QRect(13, 27, 469, 245));
    form_->NormalClick();
    EXPECT_EQ(Size(), saved);
    EXPECT_EQ(form_->PgC1->size(), QSize(641, 522));
}

TEST_F(WindowTest, EverySizeIsScaledFromTheStartSoNormalIsExactlyTheStart) {
    struct Look {
        QRect bounds;
        int fontPixels;
        bool operator==(const Look&) const = default;
    };
    auto looks = [this] {
        std::vector<Look> all;
        for (QWidget* page : {form_->Quotes, form_->RealTime, form_->Historical}) {
            for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                all.push_back({control->geometry(), control->font().pixelSize()});
            }
        }
        return all;
    };
    const std::vector<Look> start = looks();
    ASSERT_EQ(form_->Label3->font().pixelSize(), 12);

    using Step = void (TFormQuote::*)();
    const std::vector<std::vector<Step>> trips = {
        {&TFormQuote::Reduced1Click, &TFormQuote::Enlarged1Click, &TFormQuote::NormalClick},
        {&TFormQuote::Enlarged1Click, &TFormQuote::Reduced1Click, &TFormQuote::NormalClick},
        {&TFormQuote::Reduced1Click, &TFormQuote::NormalClick, &TFormQuote::Enlarged1Click,
         &TFormQuote::NormalClick},
    };
    std::vector<Look> enlargedOnce;
    for (const std::vector<Step>& trip : trips) {
        for (Step step : trip) {
            (form_.get()->*step)();
        }
        EXPECT_EQ(form_->Label3->font().pixelSize(), 12) << "column headers";
        EXPECT_EQ(form_->PgC1->font().pixelSize(), 11) << "the window's font";
        const std::vector<Look> now = looks();
        ASSERT_EQ(now.size(), start.size());
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_TRUE(now[i] == start[i]) << "control " << i << " moved or changed its font";
        }
        EXPECT_EQ(Size(), QSize(form_->SavedWidth, form_->SavedHeight));
    }
    // Enlarged is the same whatever came before it.
    form_->Enlarged1Click();
    enlargedOnce = looks();
    form_->Reduced1Click();
    form_->Enlarged1Click();
    EXPECT_TRUE(looks() == enlargedOnce);
}

TEST_F(WindowTest, HelpTextAndCreatePromptShowWholeAtEverySize) {
    form_->PgC1->setCurrentWidget(form_->Historical);
    QPlainTextEdit& help = *form_->RichEdit3;
    help.show();
    const QStringList lines = help.toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 4);
    for (auto step :
         {&TFormQuote::NormalClick, &TFormQuote::Reduced1Click, &TFormQuote::Enlarged1Click}) {
        (form_.get()->*step)();
        testsupport::SpinEvents(20);
        const QFontMetrics metrics(help.font());
        int widest = 0;
        for (const QString& line : lines) {
            widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
        }
        SCOPED_TRACE(help.width());
        EXPECT_LE(widest + 2 * help.document()->documentMargin(), help.viewport()->width())
            << "a line is cut or wrapped";
        EXPECT_LE(help.geometry().right(), form_->Historical->width()) << "off the page";
        int shownLines = 0;
        for (QTextBlock block = help.document()->begin(); block.isValid(); block = block.next()) {
            shownLines += block.layout()->lineCount();
        }
        EXPECT_EQ(shownLines, 4);
    }

    TCreatePort1 dialog(*form_, nullptr);
    QLabel& prompt = *dialog.Label1;
    EXPECT_EQ(prompt.text(), "Enter portfolio name (e.g. \"SP500_Stocks):");
    EXPECT_GE(prompt.width(), prompt.sizeHint().width());
    EXPECT_LE(prompt.geometry().right(), dialog.width() - prompt.x()) << "the prompt is cut";
    for (QWidget* control :
         std::initializer_list<QWidget*>{dialog.Edit1, dialog.Button1, dialog.Button2}) {
        EXPECT_LE(control->geometry().right(), dialog.width());
    }
}

TEST_F(WindowTest, SecondGetQuotesWhileTheLoadRunsStartsNothing) {
    // No portfolio in the folder: each load ends with its message once it gets the window.
    form_->Adv->setText("3");
    form_->Decl->setText("2");
    form_->NoChg->setText("1");
    const int before = platform::TThread::RunningCount();
    form_->BtnQuoteClick();
    EXPECT_EQ(form_->Adv->text(), "") << "the counts go at click time";
    EXPECT_EQ(form_->Decl->text(), "");
    EXPECT_EQ(form_->NoChg->text(), "");
    EXPECT_TRUE(form_->DelayedLoad.Running());
    form_->BtnQuoteClick();
    form_->TimerTimer();
    EXPECT_EQ(platform::TThread::RunningCount(), before + 1);

    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
    ASSERT_EQ(messages_.size(), 1u);
    // The box names the file and the reason after the words it has always had.
    EXPECT_EQ(messages_[0].text,
              "File in use by another application.\n\nThe portfolio input.txt cannot be opened: No "
              "such file or directory.");
    EXPECT_TRUE(form_->BtnQuote->isEnabled());

    // The tab is idle again: the next click loads.
    form_->BtnQuoteClick();
    EXPECT_TRUE(form_->DelayedLoad.Running());
    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
    EXPECT_EQ(messages_.size(), 2u);

    form_->BtnQuote1Click();
    form_->BtnQuote1Click();
    EXPECT_TRUE(form_->RtLoad.Running());
    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->RtLoad.Running(); }));
    EXPECT_EQ(messages_.size(), 3u);
}

TEST_F(WindowTest, GetQuotesFillsTheGridFromTheQuoteSite) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const auto server = quote::ParseQuoteServer(site.hostPort().toStdString());
    ASSERT_TRUE(server.has_value());
    form_->Server = *server;
    home_.write("input.txt", "AAPL\nMSFT\nIBM\nZZZZ\n");
    form_->QT1->SetRow(7);

    form_->BtnQuoteClick();
    EXPECT_EQ(form_->QT1->Row(), 0) << "the load starts at the top";
    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
    EXPECT_TRUE(messages_.empty());

    QuoteGrid& grid = *form_->QT1;
    EXPECT_EQ(form_->StatusBar1->currentMessage(), "Done getting quotes");
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(0, 0), "AAPL   ");
    EXPECT_EQ(grid.Cell(0, 1), "MSFT   ");
    EXPECT_EQ(grid.Cell(0, 2), "IBM    ");
    EXPECT_EQ(grid.Cell(0, 3), "ZZZZ   ");
    EXPECT_EQ(grid.Cell(1, 3), " symbol no");
    EXPECT_EQ(grid.Cell(3, 0), "") << "the gap column stays empty";
    EXPECT_EQ(form_->DisplayQR.LineCount(), 4);
    EXPECT_EQ(form_->DisplayQR.LineAt(2).text.substr(0, 3), "IBM");

    const int counted =
        form_->Adv->text().toInt() + form_->Decl->text().toInt() + form_->NoChg->text().toInt();
    EXPECT_EQ(counted, 3) << "the unknown symbol counts nowhere";

    const std::string capture = home_.read("input_data_qt1.txt");
    EXPECT_EQ(std::count(capture.begin(), capture.end(), '\n'), 4);
    EXPECT_NE(capture.find(" ZZZZ symbol not found 0.00 +0.00% 0 "), std::string::npos);

    // With the alphabetical sort chosen, the next load ends sorted in the grid and the store.
    form_->CheckBox1->click();
    home_.write("input.txt", "MSFT\nZZZZ\nibm\nAAPL\n");
    form_->BtnQuoteClick();
    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
    const char* sorted[] = {"AAPL", "IBM", "MSFT", "ZZZZ"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(grid.Cell(0, row).trimmed(), sorted[row]);
        EXPECT_EQ(QString::fromLatin1(form_->DisplayQR.LineAt(row).text.substr(0, 7)).trimmed(),
                  sorted[row]);
    }
}

// A portfolio longer than the 60 rows a real-time load fills: the rest is said to be left out.
// The grid and the row store are views of the load's table: a load of many pages rewrites the
// symbol box at most once a page (never once a row), and a second load grows neither past the
// rows it shows.
TEST_F(WindowTest, ALoadOfManyPagesRewritesNoControlPerRowAndGrowsNoStore) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    const auto server = quote::ParseQuoteServer(site.hostPort().toStdString());
    ASSERT_TRUE(server.has_value());
    form_->Server = *server;
    constexpr int kSymbols = 200;  // 10 pages
    std::string list;
    for (int i = 0; i < kSymbols; ++i) {
        list += (i % 2 == 0 ? "IBM" : "AAPL") + std::string("\n");
    }
    home_.write("input.txt", list);
    QuoteGrid& grid = *form_->QT1;
    int symbolBoxWrites = 0;
    QObject::connect(form_->Edit1, &QLineEdit::textChanged, [&] { ++symbolBoxWrites; });
    int mostRows = 0;
    int mostLines = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, [&] {
        mostRows = std::max(mostRows, grid.RowCount());
        mostLines = std::max(mostLines, form_->DisplayQR.LineCount());
    });

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        symbolBoxWrites = 0;
        form_->BtnQuoteClick();
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
        EXPECT_EQ(grid.RowCount(), kSymbols);
        EXPECT_EQ(form_->DisplayQR.LineCount(), kSymbols);
        EXPECT_LE(symbolBoxWrites, kSymbols / 20 + 2) << "one write a page at most";
        EXPECT_EQ(grid.Cell(0, kSymbols - 1).trimmed(), "AAPL");
    }
    EXPECT_LE(mostRows, kSymbols + 1) << "the rows shown and the current row after them";
    EXPECT_LE(mostLines, kSymbols);
}

TEST_F(WindowTest, RealTimeLoadSaysHowManySymbolsWereLeftOut) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    form_->Server = *quote::ParseQuoteServer(site.hostPort().toStdString());
    std::string symbols;
    for (int i = 0; i < 75; ++i) {
        symbols += i % 2 == 0 ? "IBM\n" : "MSFT\n";
    }
    symbols += "\nAAPL\n";  // after the first empty line: not part of the list
    home_.write("input.txt", symbols);

    form_->PgC1->setCurrentWidget(form_->RealTime);
    form_->BtnQuote1Click();
    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->RtLoad.Running(); }));
    EXPECT_EQ(form_->StatusBar2->currentMessage(),
              "Done getting quotes (line 76 is empty and ends the list: 1 line after it is not "
              "read; 15 symbols left out: the RealTime tab shows the first 60)");
    EXPECT_EQ(form_->RT1->RowCount(), 60);
    // The rows moved the grid down one by one; the load leaves its view at the first row, also
    // once the view has caught up with them.
    testsupport::SpinEvents(100);
    EXPECT_EQ(form_->RT1->verticalScrollBar()->value(), 0);
    EXPECT_GT(form_->RT1->verticalScrollBar()->maximum(), 0) << "60 rows do not fit the grid";
    EXPECT_EQ(form_->RT1->rowAt(0), 0);

    home_.write("input.txt", "IBM\n");
    form_->BtnQuote1Click();
    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->RtLoad.Running(); }));
    EXPECT_EQ(form_->StatusBar2->currentMessage(), "Done getting quotes");
}

TEST_F(WindowTest, RealTimeGetQuotesShowsFiguresOrNotAvailable) {
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    form_->Server = *quote::ParseQuoteServer(site.hostPort().toStdString());
    home_.write("input.txt", "AAPL\nZZZZ\nTWTR\n");  // TWTR is delisted

    form_->BtnQuote1Click();
    ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->RtLoad.Running(); }));
    EXPECT_TRUE(messages_.empty());

    QuoteGrid& grid = *form_->RT1;
    EXPECT_EQ(form_->StatusBar2->currentMessage(), "Done getting quotes");
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(0, 0), "AAPL     ");
    EXPECT_FALSE(grid.Cell(2, 0).trimmed().isEmpty()) << "a trade price";
    for (int row : {1, 2}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid.Cell(1, row), "     N/A");
        for (int column = 2; column < 7; ++column) {
            EXPECT_EQ(grid.Cell(column, row), "");
        }
    }
    EXPECT_EQ(grid.Cell(0, 1), "ZZZZ     ");
    EXPECT_EQ(form_->DisplayQR1.LineCount(), 3);
    EXPECT_EQ(form_->DisplayQR1.LineAt(1).colour, 0u) << "not available is black";
    const std::string capture = home_.read("input_data_qt2.txt");
    EXPECT_EQ(std::count(capture.begin(), capture.end(), '\n'), 3);

    // The sorts belong to the "Quotes" tab: sorting while "RealTime" shows leaves RT1 alone.
    QStringList before;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 7; ++column) {
            before << grid.Cell(column, row);
        }
    }
    form_->PgC1->setCurrentWidget(form_->RealTime);
    form_->Alphabetically1Click();
    ASSERT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
    form_->byChange1Click();
    ASSERT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
    QStringList after;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 7; ++column) {
            after << grid.Cell(column, row);
        }
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(grid.Cell(0, 0), "AAPL     ");
    EXPECT_EQ(grid.Cell(0, 1), "ZZZZ     ") << "no symbol order imposed on RT1";
    EXPECT_EQ(form_->DisplayQR1.LineAt(1).text.substr(0, 4), "ZZZZ");
}

}  // namespace
