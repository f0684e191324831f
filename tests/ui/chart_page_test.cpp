// The chart page that "Display Details" opens, rendered by a real browser: headless Chromium
// loads the address the window hands to the browser from the local quote site and takes a
// screenshot, which must show the chart's price line.

#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "support/QuoteSiteProcess.h"
#include "support/TestSupport.h"
#include "ui/Tickform.h"

using ui::TFormQuote;

namespace {

constexpr int kBrowserWaitMs = 120000;

// The price line is drawn in navy; anti-aliased pixels of it stay dark blue, while the
// steel-blue volume bars, the grey frame and the text do not count.
bool IsLinePixel(QRgb pixel) {
    const int r = qRed(pixel);
    const int g = qGreen(pixel);
    const int b = qBlue(pixel);
    return r < 90 && g < 90 && b > r + 60 && b > g + 60;
}

TEST(ChartPageTest, HeadlessChromiumRendersTheChartTheWindowOpens) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        GTEST_SKIP() << "chromium is not installed (Debian package chromium); the real-browser "
                        "check of the chart page cannot run";
    }
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();

    // The address comes from the window, exactly as the browser would get it.
    auto session = std::make_unique<QuoteSession>();
    TFormQuote form(*session);
    form.Server = {"127.0.0.1", site.port()};
    std::vector<std::string> opened;
    platform::SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    form.Edit1->setText(QStringLiteral("IBM "));
    form.Button3Click();
    platform::SetUrlOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    const std::string address = opened[0];
    EXPECT_EQ(address, "http://127.0.0.1:" + std::to_string(site.port()) + "/q/bc?s=IBM&t=1y");

    testsupport::TempDir profile;
    testsupport::TempDir output;
    const QString screenshot = QString::fromStdString(output.file("chart.png"));
    QProcess browser;
    browser.start(
        chromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + QString::fromStdString(profile.path()), "--screenshot=" + screenshot,
         "--window-size=1000,700", QString::fromStdString(address)});
    ASSERT_TRUE(browser.waitForFinished(kBrowserWaitMs)) << "chromium did not finish";
    const QImage image(screenshot);
    ASSERT_FALSE(image.isNull()) << "no screenshot; chromium said: "
                                 << browser.readAllStandardError().toStdString();

    int linePixels = 0;
    std::set<int> lineColumns;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (IsLinePixel(image.pixel(x, y))) {
                ++linePixels;
                lineColumns.insert(x);
            }
        }
    }
    // A price line across a year of trading days covers most of the chart's width.
    EXPECT_GT(linePixels, 500);
    EXPECT_GT(lineColumns.size(), 400u);
    EXPECT_TRUE(site.standardError().contains(QStringLiteral("/q/bc?s=IBM&t=1y")))
        << site.standardError().toStdString();
}

}  // namespace
