// A dark desktop palette is followed everywhere: the grids' rows in its shades, and every rise,
// fall and caption colour readable at 4.5:1 on what it is drawn on, with either palette.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <vector>

#include "quote/Holdings.h"
#include "quote/HoldingsListing.h"
#include "quote/Palette.h"
#include "support/RawServer.h"
#include "tests/quote/QuoteValues.h"
#include "tests/ui/GridImages.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AboutDisplay.h"
#include "ui/ChartWindow.h"
#include "ui/HoldingsTab.h"
#include "ui/LisceAgree.h"
#include "ui/QuoteGrid.h"

namespace {

using testsupport::Ink;
using testsupport::kInk;

QPalette DarkDesktop() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    return dark;
}

double Contrast(const QColor& a, const QColor& b) {
    return quote::ContrastRatio({a.red(), a.green(), a.blue()}, {b.red(), b.green(), b.blue()});
}

class DesktopPaletteTest : public testsupport::WindowInHomeFolder {
  protected:
    void SetUp() override {
        saved_ = QApplication::palette();
        WindowInHomeFolder::SetUp();
    }
    void TearDown() override {
        WindowInHomeFolder::TearDown();
        QApplication::setPalette(saved_);
    }
    QPalette saved_;
};

TEST_F(DesktopPaletteTest, ADarkPaletteIsFollowedWithReadableRisesFallsAndCaptions) {
    QApplication::setPalette(DarkDesktop());
    testsupport::SpinEvents(20);
    testsupport::WrittenCells cells(*form_->QT1);
    const float changes[] = {1.5f, -2.0f};
    for (int row = 0; row < 2; ++row) {
        session_->QuoteTbl.Quotes[row] = testsupport::QuoteWithPercent(changes[row]);
        cells.Set(0, row, kInk);
    }
    const QColor window(45, 45, 45);
    for (const bool colourBlind : {false, true}) {
        SCOPED_TRACE(colourBlind ? "colour-blind" : "standard");
        form_->ApplyPalette(quote::PaletteFor(colourBlind));
        const QImage grid = testsupport::Render(*form_->QT1);
        const QRect cell = testsupport::CellRect(*form_->QT1, 1, 0);
        EXPECT_EQ(grid.pixelColor(cell.center()), QColor(30, 30, 30)) << "the even rows' shade";
        const QRect odd = testsupport::CellRect(*form_->QT1, 1, 1);
        EXPECT_EQ(grid.pixelColor(odd.center()), QColor(45, 45, 45)) << "the odd rows' shade";
        const QColor rise = Ink(grid, *form_->QT1, 0, 0, 4);
        const QColor fall = Ink(grid, *form_->QT1, 0, 1, 4);
        EXPECT_GE(Contrast(rise, QColor(30, 30, 30)), quote::kReadableContrast);
        EXPECT_GE(Contrast(fall, QColor(45, 45, 45)), quote::kReadableContrast);
        EXPECT_GT(rise.green(), rise.red()) << "a rise stays green or blue";
        EXPECT_GT(fall.red(), fall.blue()) << "a fall stays red or orange";
        for (const QLabel* caption : {form_->AdvLabel, form_->Label1, form_->Label2}) {
            EXPECT_GE(Contrast(caption->palette().color(QPalette::WindowText), window),
                      quote::kReadableContrast)
                << caption->objectName().toStdString();
        }

        // The holdings' figures in the same colours, on the same shades.
        const quote::HoldingsFile file = quote::ParseHoldings("IBM 10 100\n");
        const std::vector<quote::Quote> rows = {
            testsupport::DelayedQuote("IBM", "4:00pm", "120.00", "+", "2.00", "1.69", "100")};
        form_->HoldingsPage->Model->SetReport(quote::ComputeHoldings(file.lots, &rows));
        const QColor dayChange =
            form_->HoldingsPage->Model
                ->data(form_->HoldingsPage->Model->index(0, quote::kDayChange), Qt::ForegroundRole)
                .value<QColor>();
        EXPECT_GE(Contrast(dayChange, QColor(30, 30, 30)), quote::kReadableContrast);
    }
    // The boxes the user only reads sit on the dark window, as everything else.
    EXPECT_EQ(form_->Portfolio->palette().color(QPalette::Base), window);
}

// The dialogs follow the dark palette too: the About box's navy and the licence's box read on
// their backgrounds; the chart window, white as the chart page, keeps the light rows' colours.
TEST_F(DesktopPaletteTest, TheDialogsAndTheChartWindowStayReadableOnADarkPalette) {
    QApplication::setPalette(DarkDesktop());
    testsupport::SpinEvents(20);
    form_->About1Click();
    const ui::TAboutForm& about = *form_->AboutForm;
    for (const QLabel* text : {about.AboutFormText1, about.AboutFormText2, about.AboutFormText4}) {
        const QColor ink = text->palette().color(QPalette::WindowText);
        EXPECT_GE(Contrast(ink, about.palette().color(QPalette::Window)), quote::kReadableContrast);
        EXPECT_GT(ink.blue(), ink.red()) << "still navy, lighter";
    }
    form_->SoftwareLicenseAgreement1Click();
    const QPalette licence = form_->LicenseAgr->RichEdit1->palette();
    EXPECT_GE(Contrast(licence.color(QPalette::Text), licence.color(QPalette::Base)),
              quote::kReadableContrast);
    EXPECT_NE(licence.color(QPalette::Base), QColor(212, 208, 200)) << "not the light border";

    testsupport::ClosedPort closed;
    form_->Server = *quote::ParseQuoteServer("127.0.0.1:" + std::to_string(closed.port()));
    form_->OpenChartWindow("IBM");
    ui::TChartForm& chart = *form_->ChartForm;
    for (const bool rises : {true, false}) {
        SCOPED_TRACE(rises ? "a rising day" : "a falling day");
        ui::Sparkline day;  // the whole session, a minute a point, ending up or down
        for (int minute = 570; minute <= 960; ++minute) {
            day.minutes.push_back(minute);
            day.prices.push_back(1000000 + (rises ? 100 : -100) * (minute - 570));
        }
        day.previousClose = 1000000;
        chart.DayView->SetDay(day);
        const QImage image = chart.DayView->grab().toImage();
        const QColor line = rises ? testsupport::kGreen : testsupport::kRed;
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                drawn += image.pixelColor(x, y) == line ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, chart.DayView->width() / 4) << "the light rows' colour on white";
    }
    // Back to a light desktop: the About box's navy is the navy again.
    QApplication::setPalette(saved_);
    testsupport::SpinEvents(20);
    EXPECT_EQ(about.AboutFormText1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
}

}  // namespace
