// The day's path in the window offscreen, from the real quote site keeping its path: both
// Options items off by default (the holdings table and "Display Details" as before), the
// "Today" column's sparklines after a load, and "Display Details" in the chart window.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/WorkerThread.h"
#include "quote/HoldingsListing.h"
#include "quote/Palette.h"
#include "quote/QuoteServer.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "tests/ui/Captions.h"
#include "tests/ui/GridImages.h"
#include "ui/ChartWindow.h"
#include "ui/DayPathWatch.h"
#include "ui/HoldingsTab.h"
#include "ui/Sparkline.h"
#include "ui/Tickform.h"
#include "ui/WindowLook.h"

namespace {

using ui::HoldingsModel;

constexpr size_t kPathMinutes = 301;  // 9:30 to the site's clock at 2:30pm

class DayPathWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_.path()));
        platform::SetProgramSettingsPath(home_.file("config/Ticklane/Ticklane.conf"));
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            messages_.push_back(request);
            return platform::MessageAnswer::Ok;
        });
        platform::SetUrlOpener([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        site_ = std::make_unique<testsupport::QuoteSiteProcess>(
            QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
            QStringList{"--history-db", QString::fromStdString(home_.file("day.sqlite"))});
        home_.write("input.txt", "IBM\nMSFT\nLEH\n");
        home_.write("input_holdings.txt", "IBM 10 100\nMSFT 5 300\nLEH 100 1\n");
        MakeForm();
    }

    void TearDown() override {
        EXPECT_TRUE(testsupport::WaitFor([] { return platform::TThread::RunningCount() == 0; }));
        form_.reset();
        platform::SetUrlOpener(nullptr);
        platform::SetMessageHandler(nullptr);
        QDir::setCurrent(startFolder_);
    }

    void MakeForm() {
        form_.reset();
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<ui::TFormQuote>(*session_);
        ASSERT_TRUE(site_->started()) << site_->failure().toStdString();
        form_->Server = *quote::ParseQuoteServer(site_->hostPort().toStdString());
        form_->show();
        testsupport::SpinEvents(20);
    }

    void LoadQuotes() {
        form_->BtnQuoteClick();
        ASSERT_TRUE(testsupport::WaitFor([this] { return !form_->DelayedLoad.Running(); }));
    }

    QVariant TodayAt(int row, int role) const {
        const HoldingsModel& model = *form_->HoldingsPage->Model;
        return model.data(model.index(row, HoldingsModel::kTodayColumn), role);
    }

    // The standard palette as the light desktop shows it (readable on the rows).
    const QColor riseColour_ = testsupport::kGreen;
    const QColor fallColour_ = testsupport::kRed;
    testsupport::TempDir home_;
    QString startFolder_;
    std::vector<platform::MessageRequest> messages_;
    std::vector<std::string> opened_;
    std::unique_ptr<testsupport::QuoteSiteProcess> site_;
    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<ui::TFormQuote> form_;
};

TEST_F(DayPathWindowTest, BothItemsAreOffByDefaultAndNothingChanges) {
    for (QAction* item : {form_->TodayColumn1, form_->ChartWindow1}) {
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(form_->Options1->actions().contains(item));
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
    }
    EXPECT_EQ(testsupport::Caption(form_->TodayColumn1->text()), "Today Column in Holdings");
    EXPECT_EQ(testsupport::Caption(form_->ChartWindow1->text()), "Charts in Ticklane's Window");
    LoadQuotes();
    EXPECT_EQ(form_->HoldingsPage->Model->columnCount(), quote::kHoldingsColumnCount);
    EXPECT_FALSE(form_->HoldingsDays->Running()) << "no day's path is fetched";
    form_->Edit1->setText(QStringLiteral("IBM"));
    form_->Button3Click();
    EXPECT_EQ(opened_, (std::vector<std::string>{"http://" + site_->hostPort().toStdString() +
                                                 "/q/bc?s=IBM&t=1y"}));
    EXPECT_EQ(form_->ChartForm, nullptr);
    EXPECT_FALSE(
        QFile::exists(QString::fromStdString(home_.file("config/Ticklane/Ticklane.conf"))));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DayPathWindowTest, TheTodayColumnDrawsEachPositionsDayAndIsRemembered) {
    form_->TodayColumn1->trigger();
    const HoldingsModel& model = *form_->HoldingsPage->Model;
    ASSERT_EQ(model.columnCount(), quote::kHoldingsColumnCount + 1);
    EXPECT_EQ(
        model.headerData(HoldingsModel::kTodayColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
        "Today");
    // Shown beside the day's change.
    const QHeaderView& header = *form_->HoldingsPage->HoldingsTable->horizontalHeader();
    EXPECT_EQ(header.visualIndex(HoldingsModel::kTodayColumn),
              header.visualIndex(quote::kDayPercent) + 1);

    LoadQuotes();
    // The days come after the load, each with the previous close the load gave.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const QVariant line = TodayAt(1, ui::SparklineDelegate::kSparklineRole);
        return line.isValid() && line.value<ui::Sparkline>().previousClose.has_value();
    }));
    const QColor rise = riseColour_;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const ui::Sparkline line =
            TodayAt(row, ui::SparklineDelegate::kSparklineRole).value<ui::Sparkline>();
        ASSERT_EQ(line.prices.size(), kPathMinutes);
        EXPECT_EQ(line.minutes.front(), 9 * 60 + 30);
        ASSERT_TRUE(line.previousClose.has_value());
        // The line takes the colour of the day's change the table shows beside it.
        const qlonglong dayPercent =
            model.data(model.index(row, quote::kDayPercent), HoldingsModel::kSortRole).toLongLong();
        EXPECT_EQ(line.Rises(), dayPercent >= 0);
        EXPECT_EQ(TodayAt(row, Qt::ForegroundRole).value<QColor>(),
                  line.Rises() ? rise : fallColour_);
        EXPECT_NE(TodayAt(row, Qt::ToolTipRole).toString().indexOf("9:30am to 2:30pm ET, 301"), -1)
            << TodayAt(row, Qt::ToolTipRole).toString().toStdString();
    }
    // No longer quoted: no path, and the cell says why; the total row has none.
    EXPECT_FALSE(TodayAt(2, ui::SparklineDelegate::kSparklineRole).isValid());
    EXPECT_NE(TodayAt(2, Qt::ToolTipRole).toString().indexOf("kept no point"), -1);
    EXPECT_FALSE(TodayAt(3, ui::SparklineDelegate::kSparklineRole).isValid());

    // On the screen: the cell of a rising day holds pixels of the rise colour.
    form_->PgC1->setCurrentWidget(form_->HoldingsPage);
    testsupport::SpinEvents(20);
    QTableView& table = *form_->HoldingsPage->HoldingsTable;
    const int risingRow = TodayAt(0, Qt::ForegroundRole).value<QColor>() == rise ? 0 : 1;
    const QColor drawn = TodayAt(risingRow, Qt::ForegroundRole).value<QColor>();
    const QModelIndex today =
        form_->HoldingsPage->Sorted->index(risingRow, HoldingsModel::kTodayColumn);
    table.scrollTo(today);  // in view, however many columns come before it
    testsupport::SpinEvents(5);
    const QImage image = table.viewport()->grab().toImage();
    const QRect cell = table.visualRect(today);
    int inked = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            inked += image.pixelColor(x, y) == drawn ? 1 : 0;
        }
    }
    EXPECT_GT(inked, cell.width() / 3) << "the line runs across most of the cell";

    MakeForm();
    EXPECT_TRUE(form_->TodayColumn1->isChecked());
    EXPECT_EQ(form_->HoldingsPage->Model->columnCount(), quote::kHoldingsColumnCount + 1);
    form_->TodayColumn1->trigger();
    EXPECT_EQ(form_->HoldingsPage->Model->columnCount(), quote::kHoldingsColumnCount);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DayPathWindowTest, DisplayDetailsOpensTheChartWindowWithTheYearAndTheDay) {
    form_->ChartWindow1->trigger();
    form_->Edit1->setText(QStringLiteral("IBM "));
    form_->Button3Click();
    EXPECT_TRUE(opened_.empty()) << "not the browser";
    ui::TChartForm* chart = form_->ChartForm;
    ASSERT_NE(chart, nullptr);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->windowTitle(), "IBM - Chart");
    ASSERT_TRUE(testsupport::WaitFor([&] { return chart->DayView->Line().has_value(); }));
    EXPECT_EQ(chart->HeadingLabel->text(), "International Business Machines (IBM)");
    ASSERT_TRUE(chart->YearView->Chart().has_value());
    EXPECT_EQ(chart->YearView->Chart()->days.size(), 52U * 5 + 1);
    EXPECT_EQ(chart->DayView->Line()->prices.size(), kPathMinutes);
    EXPECT_EQ(chart->DayView->Line()->previousClose, chart->YearView->Chart()->previousClose);
    EXPECT_EQ(chart->SourceLabel->text(),
              "Source: Simulated market (not real prices) · last point 2:30pm ET 2026-12-15 "
              "(301 points today)");

    // Both drawings are painted: the year's line in its colour, the day's in a rise or a fall.
    const auto countOf = [](QWidget* view, const QColor& colour) {
        const QImage image = view->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += image.pixelColor(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(countOf(chart->YearView, QColor(0, 0, 128)), chart->YearView->width() / 2);
    const QColor dayColour = chart->DayView->Line()->Rises() ? riseColour_ : fallColour_;
    EXPECT_GT(countOf(chart->DayView, dayColour), chart->DayView->width() / 4);

    // Another symbol in the same window; one the site does not list says so in place.
    form_->Edit1->setText(QStringLiteral("NOSUCH"));
    form_->Button3Click();
    EXPECT_EQ(form_->ChartForm, chart);
    EXPECT_TRUE(testsupport::WaitFor([&] {
        return !chart->DayView->Line() && chart->YearView->Chart() == std::nullopt &&
               !chart->Watch->Running();
    }));
    EXPECT_EQ(chart->windowTitle(), "NOSUCH - Chart");

    chart->activateWindow();
    QTest::keyClick(chart, Qt::Key_Escape);
    EXPECT_FALSE(chart->isVisible()) << "Escape puts it away";

    MakeForm();
    EXPECT_TRUE(form_->ChartWindow1->isChecked()) << "remembered";
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DayPathWindowTest, ADayOfOnePointAndAChartOfTwoDaysAreDrawnWithinTheirViews) {
    // A price file: its chart page has the day before and the day, its day one point.
    home_.write("prices.csv",
                "symbol,price,previous close,time,volume\n"
                "IBM,181.50,180.00,14:00,12000\n");
    site_ = std::make_unique<testsupport::QuoteSiteProcess>(
        QString::fromLatin1(testsupport::kDefaultClock), testsupport::kDefaultSeed,
        QStringList{"--source", "csv:" + QString::fromStdString(home_.file("prices.csv")),
                    "--history-db", QString::fromStdString(home_.file("file-day.sqlite"))});
    home_.write("input.txt", "IBM\n");
    MakeForm();
    LoadQuotes();
    form_->ChartWindow1->trigger();
    form_->Edit1->setText(QStringLiteral("IBM"));
    form_->Button3Click();
    ui::TChartForm* chart = form_->ChartForm;
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] {
        return chart->DayView->Line().has_value() && chart->YearView->Chart().has_value();
    }));
    ASSERT_EQ(chart->DayView->Line()->prices.size(), 1U);
    ASSERT_EQ(chart->YearView->Chart()->days.size(), 2U);
    // The columns where a colour is painted, leftmost and rightmost (none: -1, -1).
    const auto columnsOf = [](QWidget* view, const QColor& colour) {
        const QImage image = view->grab().toImage();
        std::pair<int, int> columns{-1, -1};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y) == colour) {
                    columns.first = columns.first < 0 ? x : std::min(columns.first, x);
                    columns.second = std::max(columns.second, x);
                }
            }
        }
        return columns;
    };
    EXPECT_GE(columnsOf(chart->DayView, riseColour_).first, 0) << "the one point is drawn";
    // The volume bars keep within the span of the closes, clear of the price labels.
    const auto [lineLeft, lineRight] = columnsOf(chart->YearView, QColor(0, 0, 128));
    const auto [barsLeft, barsRight] = columnsOf(chart->YearView, QColor(70, 130, 180));
    ASSERT_GE(lineLeft, 0);
    ASSERT_GE(barsLeft, 0);
    EXPECT_GE(barsLeft, lineLeft - 2);
    EXPECT_LE(barsRight, lineRight + 2);
}

}  // namespace
