// The chart page that "Display Details" opens, rendered by a real browser: headless Chromium
// loads the address the window hands to the browser from the local quote site and takes a
// screenshot, which must show the chart's price line.

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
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
#include "tests/quotesite/SiteProbe.h"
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

// Appended to a chart page: measures what the browser drew, in screen pixels, into an attribute
// of the body that --dump-dom shows. Labels: the smallest font size on screen, how many pairs
// overlap; the previous-close label: how many points of the price line fall inside it.
constexpr char kMeasureScript[] = R"(<script>(function(){
var svg=document.getElementById('chart');
var texts=[].slice.call(svg.querySelectorAll('text')).filter(function(t){
  return t.getClientRects().length>0&&t.textContent.length>0;});
var minPx=1e9,overlaps=0,rects=[];
texts.forEach(function(t){
  minPx=Math.min(minPx,parseFloat(getComputedStyle(t).fontSize)*t.getScreenCTM().a);
  rects.push(t.getBoundingClientRect());});
for(var i=0;i<rects.length;++i)for(var j=i+1;j<rects.length;++j){
  var a=rects[i],b=rects[j];
  if(a.left<b.right&&b.left<a.right&&a.top<b.bottom&&b.top<a.bottom)++overlaps;}
var label=texts.filter(function(t){return t.textContent.indexOf('Previous close')==0;})[0];
var line=svg.querySelector('polyline'),m=line.getScreenCTM(),crossings=0;
if(label){var r=label.getBoundingClientRect(),p=line.points;
  for(var k=0;k+1<p.numberOfItems;++k){var u=p.getItem(k),v=p.getItem(k+1);
    for(var s=0;s<=10;++s){var x=u.x+(v.x-u.x)*s/10,y=u.y+(v.y-u.y)*s/10;
      var sx=m.a*x+m.c*y+m.e,sy=m.b*x+m.d*y+m.f;
      if(sx>=r.left&&sx<=r.right&&sy>=r.top&&sy<=r.bottom){++crossings;break;}}}}
document.body.setAttribute('data-measure',JSON.stringify({minPx:minPx,overlaps:overlaps,
  crossings:crossings,labels:texts.length,previousClose:!!label}));
})();</script></body>)";

// At every window size the chart's labels stay readable (at least 11 pixels) and apart, the
// chart dropping ticks instead, and the previous-close label keeps clear of the price line.
TEST(ChartPageTest, LabelsStayReadableAndApartAtEveryWindowSize) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) {
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    }
    testsupport::QuoteSiteProcess site;
    ASSERT_TRUE(site.started()) << site.failure().toStdString();
    testsupport::TempDir dir;
    for (const char* symbol : {"IBM", "^DJI", "BRK.A"}) {
        QByteArray page =
            sitetest::ParseReply(
                sitetest::Exchange(
                    site.port(),
                    sitetest::ReaderRequest(QByteArray("/q/bc?s=") +
                                            QByteArray(symbol).toPercentEncoding() + "&t=1y"))
                    .bytes)
                .body;
        ASSERT_TRUE(page.contains("</body>")) << symbol;
        page.replace("</body>", kMeasureScript);
        dir.write("chart.html", page.toStdString());
        for (const char* size : {"640,480", "1920,1200"}) {
            SCOPED_TRACE(std::string(symbol) + " at " + size);
            testsupport::TempDir profile;
            QProcess browser;
            browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu",
                                     "--no-first-run", "--disable-background-networking",
                                     "--disable-component-update", "--disable-sync",
                                     "--user-data-dir=" + QString::fromStdString(profile.path()),
                                     QStringLiteral("--window-size=") + size, "--dump-dom",
                                     "file://" + QString::fromStdString(dir.file("chart.html"))});
            ASSERT_TRUE(browser.waitForFinished(kBrowserWaitMs)) << "chromium did not finish";
            const QByteArray dom = browser.readAllStandardOutput();
            const qsizetype start = dom.indexOf("data-measure=\"");
            ASSERT_GE(start, 0) << dom.left(300).toStdString();
            const qsizetype from = start + 14;
            const QByteArray json =
                dom.mid(from, dom.indexOf('"', from) - from).replace("&quot;", "\"");
            const QJsonObject measure = QJsonDocument::fromJson(json).object();
            EXPECT_GE(measure["minPx"].toDouble(), 11.0) << json.toStdString();
            EXPECT_EQ(measure["overlaps"].toInt(), 0) << json.toStdString();
            EXPECT_TRUE(measure["previousClose"].toBool()) << json.toStdString();
            EXPECT_EQ(measure["crossings"].toInt(), 0) << json.toStdString();
            EXPECT_GE(measure["labels"].toInt(), 10) << "ticks dropped, not all";
        }
    }
}

}  // namespace
