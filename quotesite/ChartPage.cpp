/*
 * Builds the one-year chart as one HTML page with an inline SVG. The bars come from
 * YearOfDailyBars for the session found from the given time. One pass over them finds the price
 * range and the largest volume, and these scale two later passes that draw the volume bars and
 * then the line of closes. Both drawing passes use the same x formula, so a day's volume bar and
 * price point line up. There must be at least one bar, because the first and last are read
 * directly.
 */
#include "quotesite/ChartPage.h"

#include "quotesite/Figures.h"
#include "quotesite/HtmlText.h"
#include "quotesite/Market.h"

#include <QLocale>

#include <algorithm>

namespace quotesite {

namespace {

constexpr int kWidth = 800;
constexpr int kPriceHeight = 300;
constexpr int kVolumeTop = 320;
constexpr int kVolumeHeight = 80;
// The volume strip ends the drawing: 320 + 80 gives a total height of 400, with a gap of 20 below
// the price area.
constexpr int kHeight = kVolumeTop + kVolumeHeight;
constexpr int kMargin = 40;
constexpr qsizetype kChartBytes = 40000;

// The C locale keeps month names in English whatever the machine's own locale is.
void AppendDate(QByteArray& out, const QDate& date) {
    out.append(QLocale::c().toString(date, QStringLiteral("MMM d yyyy")).toLatin1());
}

}  // namespace

QByteArray BuildChartPage(const ListedSymbol& listed, quint32 seed, const QDateTime& now) {
    const std::vector<DailyBar> bars = YearOfDailyBars(listed, seed, LocateSession(now));
    qint64 high = bars.front().closeCents;
    qint64 low = high;
    // Starts at 1 so that a year without any volume does not divide by zero below.
    qint64 maxVolume = 1;
    for (const DailyBar& bar : bars) {
        high = std::max(high, bar.closeCents);
        low = std::min(low, bar.closeCents);
        maxVolume = std::max(maxVolume, bar.volume);
    }
    // At least one cent, so a year of equal closes does not divide by zero; each point then lies
    // at the top of the price area.
    const double span = static_cast<double>(std::max<qint64>(1, high - low));
    // Spreads the bars between the side margins: 251 bars give 720 / 250 = 2.88 per bar, so the
    // last one lands at x = 760. A single bar divides by 1 and stays at x = 40.
    const double step = static_cast<double>(kWidth - 2 * kMargin) /
                        static_cast<double>(std::max<size_t>(1, bars.size() - 1));

    QByteArray page;
    page.reserve(kChartBytes);
    page.append("<html><head><title>");
    page.append(listed.symbol);
    page.append(" - 1 Year Chart</title></head><body bgcolor=\"white\"><h2>");
    AppendHtmlEscaped(page, listed.name);
    page.append(" (");
    page.append(listed.symbol);
    page.append(")</h2><p>52-week high: <b>");
    AppendCents(page, high);
    page.append("</b> &nbsp; 52-week low: <b>");
    AppendCents(page, low);
    page.append("</b> &nbsp; Last close shown: <b>");
    AppendCents(page, bars.back().closeCents);
    page.append("</b></p><p>");
    AppendDate(page, bars.front().date);
    page.append(" to ");
    AppendDate(page, bars.back().date);
    page.append("</p><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"");
    AppendInteger(page, kWidth);
    page.append("\" height=\"");
    AppendInteger(page, kHeight);
    page.append("\" viewBox=\"0 0 ");
    AppendInteger(page, kWidth);
    page.append(' ');
    AppendInteger(page, kHeight);
    page.append("\"><rect x=\"0\" y=\"0\" width=\"");
    AppendInteger(page, kWidth);
    page.append("\" height=\"");
    AppendInteger(page, kHeight);
    page.append("\" fill=\"white\" stroke=\"gray\"/><g fill=\"steelblue\">");
    for (size_t i = 0; i < bars.size(); ++i) {
        // Half the largest volume gives a height of 40. SVG y grows downward, so that bar starts
        // at 400 - 40 = 360 and reaches the bottom edge.
        const int barHeight = static_cast<int>(static_cast<double>(bars[i].volume) /
                                               static_cast<double>(maxVolume) * kVolumeHeight);
        page.append("<rect x=\"");
        AppendInteger(page, kMargin + static_cast<int>(static_cast<double>(i) * step));
        page.append("\" y=\"");
        AppendInteger(page, kHeight - barHeight);
        page.append("\" width=\"2\" height=\"");
        AppendInteger(page, barHeight);
        page.append("\"/>");
    }
    page.append("</g><polyline fill=\"none\" stroke=\"navy\" stroke-width=\"1.5\" points=\"");
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i > 0) {
            page.append(' ');
        }
        // Measured down from the high because SVG y grows downward: the high lies at y = 20 and
        // the low at 20 + 260 = 280.
        const double y = kMargin / 2.0 + (static_cast<double>(high - bars[i].closeCents) / span) *
                                             (kPriceHeight - kMargin);
        AppendInteger(page, kMargin + static_cast<int>(static_cast<double>(i) * step));
        page.append(',');
        AppendInteger(page, static_cast<int>(y));
    }
    page.append("\"/></svg></body></html>");
    return page;
}

}  // namespace quotesite
