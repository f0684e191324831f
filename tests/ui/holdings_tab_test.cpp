// The "Holdings" tab of the window offscreen, priced by loads from the real quote site (the user's
// price file as its source): when the tab is in the tabs, its rows and totals, the colours of
// rises and falls in both palettes, following a second load, sorting by a header click and the
// editor.

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/WorkerThread.h"
#include "quote/HoldingsListing.h"
#include "quote/QuoteServer.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "tests/ui/Captions.h"
#include "ui/HoldingsDialog.h"
#include "ui/HoldingsTab.h"
#include "ui/Tickform.h"

using ui::HoldingsModel;
using ui::TFormQuote;

namespace {

using enum quote::HoldingsColumn;

// The palettes' colours as a light desktop shows them (readable at 4.5:1 on the grey rows).
const QColor kGreen(0, 108, 0);
const QColor kRed(186, 0, 0);
const QColor kBlue(0, 90, 181);
const QColor kOrange(174, 40, 25);

class HoldingsTabTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_.path()));
        platform::SetProgramSettingsPath(home_.file("config/Ticklane/Ticklane.conf"));
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            messages_.push_back(request);
            return platform::MessageAnswer::Ok;
        });
        home_.write("prices.csv",
                    "symbol,price,previous close,time\n"
                    "IBM,120.00,118.00,14:00\n"
                    "MSFT,290.00,295.00,14:00\n"
                    "OLD,6.00,5.00,2026-12-14\n");
        site_ = std::make_unique<testsupport::QuoteSiteProcess>(
            QString::fromLatin1(testsupport::kDefaultClock), 1,
            QStringList{"--source", "csv:" + QString::fromStdString(home_.file("prices.csv"))});
        home_.write("input.txt", "IBM\nMSFT\nOLD\nZZZZ\n");
        MakeForm();
    }

    void TearDown() override {
        EXPECT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
        form_.reset();
        platform::SetMessageHandler(nullptr);
        QDir::setCurrent(startFolder_);
    }

    // The site serves this price file, with the simulated market's exchange rates.
    void ServePriceFile(const std::string& csv) {
        home_.write("world.csv", csv);
        site_ = std::make_unique<testsupport::QuoteSiteProcess>(
            QString::fromLatin1(testsupport::kDefaultClock), 1,
            QStringList{"--source", "csv:" + QString::fromStdString(home_.file("world.csv")),
                        "--rates", "simulated"});
    }

    void MakeForm() {
        form_.reset();
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<TFormQuote>(*session_);
        ASSERT_TRUE(site_->started()) << site_->failure().toStdString();
        form_->Server = *quote::ParseQuoteServer(site_->hostPort().toStdString());
        form_->show();
        testsupport::SpinEvents(20);
    }

    void GetQuotes(bool byTimer = false) {
        if (byTimer) {
            form_->CheckBox->setChecked(true);
            form_->TimerTimer();
        } else {
            form_->BtnQuoteClick();
        }
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
    }

    std::vector<QString> TabTexts() const {
        std::vector<QString> texts;
        for (int i = 0; i < form_->PgC1->count(); ++i) {
            texts.push_back(form_->PgC1->tabText(i));
        }
        return texts;
    }

    // What the table shows at a row and column, after any sort.
    QVariant Shown(int row, int column, int role = Qt::DisplayRole) const {
        const QAbstractItemModel* model = form_->HoldingsPage->HoldingsTable->model();
        return model->data(model->index(row, column), role);
    }
    std::vector<QString> Column(int column) const {
        std::vector<QString> texts;
        const QAbstractItemModel* model = form_->HoldingsPage->HoldingsTable->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            texts.push_back(Shown(row, column).toString());
        }
        return texts;
    }

    testsupport::TempDir home_;
    QString startFolder_;
    std::vector<platform::MessageRequest> messages_;
    std::unique_ptr<testsupport::QuoteSiteProcess> site_;
    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<TFormQuote> form_;
};

const std::vector<QString> kThreeTabs{"Quotes", "RealTime", "Portfolios"};
const std::vector<QString> kFourTabs{"Quotes", "RealTime", "Portfolios", "Holdings"};

TEST_F(HoldingsTabTest, WithoutAHoldingsFileOrTheOptionNothingChanges) {
    EXPECT_EQ(TabTexts(), kThreeTabs);
    EXPECT_TRUE(form_->Options1->actions().contains(form_->HoldingsTab1));
    EXPECT_EQ(testsupport::Caption(form_->HoldingsTab1->text()), "Holdings Tab");
    EXPECT_TRUE(form_->HoldingsTab1->isCheckable());
    EXPECT_FALSE(form_->HoldingsTab1->isChecked());
    GetQuotes();
    EXPECT_EQ(TabTexts(), kThreeTabs);
    EXPECT_FALSE(
        QFile::exists(QString::fromStdString(home_.file("config/Ticklane/Ticklane.conf"))));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HoldingsTabTest, TheOptionShowsTheTabAfterPortfoliosAndIsRemembered) {
    form_->HoldingsTab1->trigger();
    EXPECT_EQ(TabTexts(), kFourTabs);
    EXPECT_EQ(form_->PgC1->widget(2), form_->Historical) << "no tab moved";
    form_->PgC1->setCurrentWidget(form_->HoldingsPage);
    testsupport::SpinEvents(5);
    EXPECT_NE(form_->HoldingsPage->FileLabel->text().indexOf("No holdings file"), -1)
        << form_->HoldingsPage->FileLabel->text().toStdString();
    EXPECT_EQ(form_->HoldingsPage->HoldingsTable->model()->rowCount(), 1) << "the total row only";

    platform::SetProgramSettingsPath(home_.file("config/Ticklane/Ticklane.conf"));
    MakeForm();
    EXPECT_TRUE(form_->HoldingsTab1->isChecked());
    EXPECT_EQ(TabTexts(), kFourTabs);
    form_->HoldingsTab1->trigger();
    EXPECT_EQ(TabTexts(), kThreeTabs);
}

TEST_F(HoldingsTabTest, ALoadPricesTheHoldingsAndEveryLaterLoadToo) {
    home_.write("input_holdings.txt",
                "IBM 10 100\nMSFT -10 300\nIBM 5 110\nOLD 10 5\nZZZZ 1 1\nF 2\nbad\n");
    MakeForm();
    EXPECT_EQ(TabTexts(), kFourTabs) << "a holdings file brings the tab";
    EXPECT_FALSE(form_->HoldingsTab1->isChecked());
    ui::HoldingsTab& page = *form_->HoldingsPage;
    EXPECT_EQ(
        Column(kQuote),
        (std::vector<QString>{"no quotes yet", "no quotes yet", "no quotes yet", "no quotes yet",
                              "no quotes yet", "5 left out (no current quote)"}));
    EXPECT_EQ(page.ErrorsLabel->text(),
              "Line 7: expected SYMBOL QUANTITY [PRICE_PAID [CURRENCY] [YYYY-MM-DD]] (skipped)");

    GetQuotes();
    EXPECT_EQ(Column(kSymbol), (std::vector<QString>{"IBM", "MSFT", "OLD", "ZZZZ", "F", "Total"}));
    EXPECT_EQ(Column(kValue),
              (std::vector<QString>{"1,800.00", "-2,900.00", "60.00", "", "", "-1,100.00"}));
    // All in dollars: the local currency and value would repeat the dollar columns.
    EXPECT_TRUE(page.HoldingsTable->isColumnHidden(kCurrency));
    EXPECT_TRUE(page.HoldingsTable->isColumnHidden(kLocalValue));
    EXPECT_EQ(Column(kDayChange),
              (std::vector<QString>{"+30.00", "+50.00", "+10.00", "", "", "+80.00"}));
    EXPECT_EQ(Column(kGain),
              (std::vector<QString>{"+250.00", "+100.00", "+10.00", "", "", "+350.00"}));
    EXPECT_EQ(Column(kQuote),
              (std::vector<QString>{"current", "current", "stale (12/14)", "not found",
                                    "not in portfolio", "3 left out (no current quote)"}));
    EXPECT_NE(page.SummaryLabel->text().indexOf(
                  "Worth -1,100.00 USD, today +80.00 USD (+6.78%), since purchase +350.00 USD "
                  "(+24.14%) on a cost of -1,450.00 USD. 3 of 5 positions left out of the totals "
                  "(no current quote)."),
              -1)
        << page.SummaryLabel->text().toStdString();

    // Rises and falls in the grid's colours; unchanged and plain figures in the table's own.
    form_->PgC1->setCurrentWidget(form_->HoldingsPage);
    EXPECT_EQ(Shown(0, kGain, Qt::ForegroundRole).value<QColor>(), kGreen);
    EXPECT_EQ(Shown(5, kGainPercent, Qt::ForegroundRole).value<QColor>(), kGreen);
    EXPECT_FALSE(Shown(0, kValue, Qt::ForegroundRole).isValid());
    home_.write("prices.csv",
                "symbol,price,previous close,time\n"
                "IBM,99.00,100.00,14:10\n"
                "MSFT,290.00,290.00,14:10\n"
                "OLD,6.00,5.00,14:10\n");
    // The automatic refresh's ticks: the site takes up a rewritten price file once it has
    // settled (about a second), and the tab follows the first load that brings the new prices.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            GetQuotes(true);
            return Column(kValue).front() == "1,485.00";
        },
        15000));
    EXPECT_EQ(Column(kValue),
              (std::vector<QString>{"1,485.00", "-2,900.00", "60.00", "", "", "-1,355.00"}));
    EXPECT_EQ(Column(kQuote)[2], "current") << "OLD has a quote of today now";
    EXPECT_EQ(Shown(0, kDayChange, Qt::ForegroundRole).value<QColor>(), kRed);
    EXPECT_EQ(Shown(0, kGain, Qt::ForegroundRole).value<QColor>(), kRed);  // 1485 - 1550
    EXPECT_FALSE(Shown(1, kDayChange, Qt::ForegroundRole).isValid()) << "unchanged: no colour";
    form_->ColourBlindPalette1->trigger();
    EXPECT_EQ(Shown(0, kDayChange, Qt::ForegroundRole).value<QColor>(), kOrange);
    EXPECT_EQ(Shown(1, kGain, Qt::ForegroundRole).value<QColor>(), kBlue);

    // The same colours on the screen: the darkest pixel of the cell's text is the palette's
    // fall colour, as near as anti-aliasing draws it.
    form_->PgC1->setCurrentWidget(form_->HoldingsPage);
    const QModelIndex change = page.HoldingsTable->model()->index(0, kDayChange);
    page.HoldingsTable->scrollTo(change);
    testsupport::SpinEvents(5);
    const QImage image = page.HoldingsTable->viewport()->grab().toImage();
    const QRect cell = page.HoldingsTable->visualRect(change);
    QColor ink = Qt::white;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.lightness() < ink.lightness()) {
                ink = pixel;
            }
        }
    }
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
               std::abs(a.blue() - b.blue()) <= 24;
    };
    EXPECT_TRUE(near(ink, kOrange)) << ink.name().toStdString();

    // Another portfolio forgets these figures; it has no holdings file, so the tab goes.
    form_->Portfolio->setText(QStringLiteral("other.txt"));
    EXPECT_EQ(TabTexts(), kThreeTabs);
    form_->Portfolio->setText(QStringLiteral("input.txt"));
    EXPECT_EQ(Column(kQuote)[0], "no quotes yet");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(HoldingsTabTest, AHeaderClickSortsAndTheTotalStaysLast) {
    home_.write("input_holdings.txt", "IBM 10 100\nMSFT -10 300\nOLD 1 5\nZZZZ 1 1\n");
    MakeForm();
    GetQuotes();
    form_->PgC1->setCurrentWidget(form_->HoldingsPage);
    testsupport::SpinEvents(5);
    QHeaderView* header = form_->HoldingsPage->HoldingsTable->horizontalHeader();
    const QPoint valueHeader(header->sectionViewportPosition(kValue) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, valueHeader);
    EXPECT_EQ(Column(kSymbol),
              (std::vector<QString>{"ZZZZ", "MSFT", "OLD", "IBM", "Total"}));  // none first
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, valueHeader);
    EXPECT_EQ(Column(kSymbol), (std::vector<QString>{"IBM", "OLD", "MSFT", "ZZZZ", "Total"}));
    const QPoint symbolHeader(header->sectionViewportPosition(kSymbol) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, symbolHeader);
    EXPECT_EQ(Column(kSymbol), (std::vector<QString>{"IBM", "MSFT", "OLD", "ZZZZ", "Total"}));

    // A larger window's larger font cuts no figure short.
    form_->Enlarged1->trigger();
    testsupport::SpinEvents(5);
    const QAbstractItemView& table = *form_->HoldingsPage->HoldingsTable;
    for (int column = 0; column < table.model()->columnCount(); ++column) {
        if (form_->HoldingsPage->HoldingsTable->isColumnHidden(column)) {
            continue;  // one currency: no local columns
        }
        EXPECT_GE(form_->HoldingsPage->HoldingsTable->columnWidth(column),
                  table.sizeHintForColumn(column))
            << column;
    }
}

TEST_F(HoldingsTabTest, EditHoldingsMarksBadLinesAndSavesSafely) {
    form_->HoldingsTab1->trigger();
    QString errorsShown;
    int marked = -1;
    QTimer::singleShot(0, [&] {
        ui::THoldingsForm& dialog = *form_->HoldingsForm;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.LotsEdit->toPlainText(), "");
        dialog.LotsEdit->setPlainText("IBM 10 100\nMSFT x\nmsft 1.5 300.5 2024-02-30\n");
        errorsShown = dialog.ErrorsList->toPlainText();
        marked = static_cast<int>(dialog.LotsEdit->extraSelections().size());
        dialog.SaveButton->click();
    });
    form_->HoldingsPage->EditButton->click();
    EXPECT_EQ(errorsShown,
              "Line 2: quantity \"x\" is not a number with at most 6 decimals (skipped)\n"
              "Line 3: date \"2024-02-30\" is not a date written YYYY-MM-DD (skipped)");
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(home_.read("input_holdings.txt"), "IBM 10 100\nMSFT x\nmsft 1.5 300.5 2024-02-30\n");
    EXPECT_EQ(Column(kSymbol), (std::vector<QString>{"IBM", "Total"}));

    // Cancel leaves the file alone; with the option off the file alone keeps the tab.
    QTimer::singleShot(0, [&] {
        form_->HoldingsForm->LotsEdit->setPlainText("gone");
        form_->HoldingsForm->CancelButton->click();
    });
    form_->HoldingsPage->EditButton->click();
    EXPECT_EQ(home_.read("input_holdings.txt"), "IBM 10 100\nMSFT x\nmsft 1.5 300.5 2024-02-30\n");
    form_->HoldingsTab1->trigger();
    EXPECT_EQ(TabTexts(), kFourTabs);
    EXPECT_TRUE(messages_.empty());
}

// A portfolio in three currencies: the rates come after the load, from the same site; the
// currency chosen in Options converts everything into it and is remembered.
TEST_F(HoldingsTabTest, SeveralCurrenciesMakeOneTotalInTheCurrencyChosen) {
    ServePriceFile(
        "symbol,price,previous close,time,currency\n"
        "IBM,120.00,118.00,14:00,USD\n"
        "VOD.L,72.50,72.00,14:00,GBp\n"
        "MC.PA,700.00,705.00,14:00,EUR\n");
    home_.write("input.txt", "IBM\nVOD.L\nMC.PA\n");
    home_.write("input_holdings.txt", "IBM 10 100\nVOD.L 1000 68.5 2024-03-01\nMC.PA 2 650 EUR\n");
    MakeForm();
    GetQuotes();
    const auto header = [this](int column) {
        return form_->HoldingsPage->HoldingsTable->model()
            ->headerData(column, Qt::Horizontal)
            .toString();
    };
    // The most quoted currency, the first position's of a tie; VOD.L's value once rates came.
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Column(kValue)[1].isEmpty(); }));
    EXPECT_EQ(header(kValue), "Value (USD)");
    EXPECT_EQ(Column(kCurrency), (std::vector<QString>{"USD", "GBp", "EUR", "USD"}));
    const QTableView* table = form_->HoldingsPage->HoldingsTable;
    EXPECT_FALSE(table->isColumnHidden(kCurrency) || table->isColumnHidden(kLocalValue));
    EXPECT_EQ(Column(kLocalValue)[1], "72,500.00") << "pence";
    EXPECT_EQ(Column(kQuote)[1], "current; cost at the rates of 2024-03-01");
    const QString summary = form_->HoldingsPage->SummaryLabel->text();
    EXPECT_NE(summary.indexOf(" USD, today "), -1) << summary.toStdString();
    EXPECT_NE(summary.indexOf("Converted at the rates of 2026-12-15 (Simulated rates)."), -1)
        << summary.toStdString();

    const auto choose = [this](const QString& typed) {
        QTimer::singleShot(0, [this, typed] {
            auto* dialog =
                form_->findChild<QInputDialog*>(QStringLiteral("HoldingsCurrencyDialog"));
            ASSERT_NE(dialog, nullptr);
            dialog->setTextValue(typed);
            dialog->accept();
        });
        form_->HoldingsCurrency1->trigger();
    };
    choose(QStringLiteral("eur"));
    EXPECT_EQ(platform::ProgramSettings().holdingsCurrency, "EUR");
    ASSERT_TRUE(testsupport::WaitFor([&] { return header(kValue) == "Value (EUR)"; }));
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Column(kValue)[0].isEmpty(); }));
    EXPECT_EQ(Column(kValue)[2], "1,400.00") << "euros need no rate";
    EXPECT_EQ(Column(kCurrency).back(), "EUR");

    choose(QStringLiteral("Gbp"));  // pounds or pence: no code
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_.front().caption, "Alter");
    EXPECT_EQ(platform::ProgramSettings().holdingsCurrency, "EUR") << "unchanged";

    // Remembered by the next window; the first item goes back to the most quoted.
    MakeForm();
    GetQuotes();
    EXPECT_EQ(header(kValue), "Value (EUR)");
    choose(QStringLiteral("The currency most of the portfolio is quoted in"));
    EXPECT_EQ(platform::ProgramSettings().holdingsCurrency, "");
    EXPECT_EQ(header(kValue), "Value (USD)");
}

TEST_F(HoldingsTabTest, ThePositionsLeftOutAreCountedAmongAllOfThem) {
    ServePriceFile(
        "symbol,price,previous close,time,currency\n"
        "IBM,120.00,118.00,14:00,USD\n"
        "TSMC,1000.00,990.00,14:00,TWD\n"
        "OLD,6.00,5.00,2026-12-14,USD\n");
    home_.write("input.txt", "IBM\nTSMC\nOLD\n");
    home_.write("input_holdings.txt", "IBM 10 100\nTSMC 10 900\nOLD 10 5\n");
    MakeForm();
    GetQuotes();
    const QLabel* label = form_->HoldingsPage->SummaryLabel;
    ASSERT_TRUE(testsupport::WaitFor([&] { return label->text().contains("rates of"); }));
    // One counted, one stale, one without a rate (the rates have no TWD): three positions.
    const QString summary = label->text();
    EXPECT_NE(summary.indexOf("1 of 3 positions left out of the totals (no current quote)."), -1)
        << summary.toStdString();
    EXPECT_NE(summary.indexOf("1 left out of the totals (no exchange rate into USD)."), -1)
        << summary.toStdString();
}

}  // namespace
