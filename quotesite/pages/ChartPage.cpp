#include "quotesite/pages/ChartPage.h"

#include "quotesite/Figures.h"
#include "quotesite/pages/ChartFrame.h"
#include "quotesite/pages/HtmlText.h"
#include "quotesite/pages/SourceStatement.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quotesite {

namespace {

using namespace chart;

constexpr int kMonthLabelY = 519;  // the top of the month labels
constexpr qsizetype kChartBytes = 80000;

// Labels are never smaller than this on screen: in a small window the page's script makes them
// larger in drawing units and drops the ticks whose labels would then collide.
constexpr int kLabelUnits = 12;
constexpr int kMinLabelPixels = 12;
// The chart is never drawn narrower than this (the page scrolls instead), so a label is at most
// kLabelUnits * kMaxLabelGrowth drawing units high.
constexpr int kMinChartPixels = 560;
constexpr double kMaxLabelGrowth =
    static_cast<double>(kViewWidth) / kMinChartPixels * kMinLabelPixels / kLabelUnits;
// Room the previous-close label keeps from the price line, in drawing units.
constexpr double kLabelClearance = 4;
constexpr double kLabelGap = 5;  // between the dashed line and the label

constexpr char kGridColour[] = "#e4e4e4";
constexpr char kAxisColour[] = "#888888";
constexpr char kLabelColour[] = "#333333";
// Above a chart of made-up prices, so that nobody takes them for a real quote.
constexpr char kSimulatedBand[] =
    "<div style=\"background:#b00000;color:white;font-weight:bold;text-align:center;"
    "padding:4px;margin:0 0 4px 0\">Simulated prices - not real</div>";

void AppendDate(QByteArray& out, const QDate& date, const char* format) {
    out.append(QLocale::c().toString(date, QLatin1String(format)).toLatin1());
}

// A coordinate with one decimal, enough for a smooth line at any window size.
void AppendCoordinate(QByteArray& out, double value) {
    const qint64 tenths = std::llround(value * 10.0);
    if (tenths < 0) {
        out.append('-');
    }
    AppendInteger(out, std::llabs(tenths) / 10);
    if (std::llabs(tenths) % 10 != 0) {
        out.append('.');
        AppendInteger(out, std::llabs(tenths) % 10);
    }
}

// "120M", "3.5K", "950": a volume in few characters.
void AppendShortVolume(QByteArray& out, qint64 volume) {
    static constexpr std::array<std::pair<qint64, char>, 3> kUnits{
        {{1000000000, 'B'}, {1000000, 'M'}, {1000, 'K'}}};
    for (const auto& [size, letter] : kUnits) {
        if (volume >= size) {
            const qint64 tenths =
                std::llround(static_cast<double>(volume) * 10.0 / static_cast<double>(size));
            AppendInteger(out, tenths / 10);
            if (tenths % 10 != 0 && tenths < 1000) {
                out.append('.');
                AppendInteger(out, tenths % 10);
            }
            out.append(letter);
            return;
        }
    }
    AppendInteger(out, volume);
}

void AppendLine(QByteArray& out, double x1, double y1, double x2, double y2, const char* colour,
                const char* extra = "") {
    out.append("<line x1=\"");
    AppendCoordinate(out, x1);
    out.append("\" y1=\"");
    AppendCoordinate(out, y1);
    out.append("\" x2=\"");
    AppendCoordinate(out, x2);
    out.append("\" y2=\"");
    AppendCoordinate(out, y2);
    out.append("\" stroke=\"");
    out.append(colour);
    out.append('"');
    out.append(extra);
    out.append("/>");
}

void AppendTextStart(QByteArray& out, double x, double y, const char* anchor) {
    out.append("<text x=\"");
    AppendCoordinate(out, x);
    out.append("\" y=\"");
    AppendCoordinate(out, y);
    out.append("\" text-anchor=\"");
    out.append(anchor);
    out.append("\">");
}

// A group of labelled ticks; the page's script hides a tick whose label would overlap the one
// kept before it (in the order written).
// baseline: "central" for labels centred on their gridline, "hanging" for labels below a tick.
void AppendAxisStart(QByteArray& page, const char* baseline) {
    page.append("<g class=\"axis\" dominant-baseline=\"");
    page.append(baseline);
    page.append("\" font-size=\"");
    AppendInteger(page, kLabelUnits);
    page.append("\" fill=\"");
    page.append(kLabelColour);
    page.append("\">");
}

void AppendPriceAxis(QByteArray& page, const Frame& frame) {
    AppendAxisStart(page, "central");
    for (qint64 level = frame.low; level <= frame.high; level += frame.step) {
        const double y = frame.priceY(level);
        page.append("<g class=\"tick\">");
        AppendLine(page, kPlotLeft, y, kPlotRight, y, kGridColour);
        AppendTextStart(page, kPlotLeft - 6, y, "end");
        // Whole dollars when every step is one: "44,000" rather than "44000.00".
        if (frame.step % 100 == 0) {
            AppendGrouped(page, level / 100);
        } else {
            AppendCents(page, level);
        }
        page.append("</text></g>");
    }
    page.append("</g>");
}

void AppendVolumeAxis(QByteArray& page, const Frame& frame) {
    AppendAxisStart(page, "central");
    page.append("<g class=\"tick\">");
    AppendTextStart(page, kPlotLeft - 6, kVolumeBottom, "end");
    page.append("0</text></g>");
    for (qint64 level : {frame.volumeTop / 2, frame.volumeTop}) {
        const double y = frame.volumeY(level);
        page.append("<g class=\"tick\">");
        AppendLine(page, kPlotLeft, y, kPlotRight, y, kGridColour);
        AppendTextStart(page, kPlotLeft - 6, y, "end");
        AppendShortVolume(page, level);
        page.append("</text></g>");
    }
    page.append("</g>");
}

// Named inside the volume area, over its bars and clear of the axis labels at its left.
void AppendVolumeCaption(QByteArray& page) {
    AppendAxisStart(page, "hanging");
    page.append("<g stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\">");
    AppendTextStart(page, kPlotLeft + 4, kVolumeTop + 2, "start");
    page.append("Volume</text></g></g>");
}

// A light line and a label where a new month begins; January carries its year.
void AppendMonthTicks(QByteArray& page, const std::vector<ChartBar>& bars, const Frame& frame) {
    AppendAxisStart(page, "hanging");
    for (size_t i = 1; i < bars.size(); ++i) {
        if (bars[i].date.month() == bars[i - 1].date.month()) {
            continue;
        }
        const double x = frame.x(i) - frame.slot / 2;
        page.append("<g class=\"tick\">");
        AppendLine(page, x, kPriceTop, x, kVolumeBottom, kGridColour);
        AppendLine(page, x, kVolumeBottom, x, kVolumeBottom + 6, kAxisColour);
        AppendTextStart(page, x + 2, kMonthLabelY, "start");
        AppendDate(page, bars[i].date, bars[i].date.month() == 1 ? "MMM yyyy" : "MMM");
        page.append("</text></g>");
    }
    page.append("</g>");
}

void AppendVolumeBars(QByteArray& page, const std::vector<ChartBar>& bars, const Frame& frame) {
    const double width = std::max(1.0, frame.slot * 0.7);
    page.append("<g fill=\"steelblue\">");
    for (size_t i = 0; i < bars.size(); ++i) {
        const double top = frame.volumeY(bars[i].volume);
        page.append("<rect x=\"");
        AppendCoordinate(page, frame.x(i) - width / 2);
        page.append("\" y=\"");
        AppendCoordinate(page, top);
        page.append("\" width=\"");
        AppendCoordinate(page, width);
        page.append("\" height=\"");
        AppendCoordinate(page, kVolumeBottom - top);
        page.append("\"/>");
    }
    page.append("</g>");
}

void AppendPriceLine(QByteArray& page, const std::vector<ChartBar>& bars, const Frame& frame) {
    page.append("<polyline fill=\"none\" stroke=\"navy\" stroke-width=\"1.6\" points=\"");
    for (size_t i = 0; i < bars.size(); ++i) {
        if (i > 0) {
            page.append(' ');
        }
        AppendCoordinate(page, frame.x(i));
        page.append(',');
        AppendCoordinate(page, frame.priceY(bars[i].closeCents));
    }
    page.append("\"/>");
}

// Where a label lies, in drawing units.
struct LabelBox {
    double left;
    double right;
    double top;
    double bottom;
    bool below;  // below the line it labels
};

// Average width of a label character in ems, generous for digits and capitals.
constexpr double kLabelCharacterEms = 0.62;

// Whether the price line comes within kLabelClearance of the box.
bool PriceLineCrosses(const std::vector<ChartBar>& bars, const Frame& frame, const LabelBox& box) {
    const double left = box.left - kLabelClearance;
    const double right = box.right + kLabelClearance;
    const double top = box.top - kLabelClearance;
    const double bottom = box.bottom + kLabelClearance;
    for (size_t i = 0; i < bars.size(); ++i) {
        const double x1 = frame.x(i);
        const double y1 = frame.priceY(bars[i].closeCents);
        const double x2 = i + 1 < bars.size() ? frame.x(i + 1) : x1;
        const double y2 = i + 1 < bars.size() ? frame.priceY(bars[i + 1].closeCents) : y1;
        if (x2 < left || x1 > right) {
            continue;
        }
        // The part of the segment above the box's width.
        const auto yAt = [&](double x) {
            return x2 == x1 ? y1 : y1 + (y2 - y1) * (x - x1) / (x2 - x1);
        };
        const double ya = yAt(std::max(x1, left));
        const double yb = yAt(std::min(x2, right));
        if (std::max(ya, yb) >= top && std::min(ya, yb) <= bottom) {
            return true;
        }
    }
    return false;
}

// The first place for the previous-close label, at its largest size, that the price line keeps
// clear of: at the right end above the dashed line, then below it, then further left. None
// clear: the first place that fits.
LabelBox PlacePreviousCloseLabel(const std::vector<ChartBar>& bars, const Frame& frame,
                                 qint64 previousClose, int characters) {
    const double lineY = frame.priceY(previousClose);
    const double height = kLabelUnits * kMaxLabelGrowth;
    const double width = characters * kLabelCharacterEms * kLabelUnits * kMaxLabelGrowth;
    const double step = width / 4;
    LabelBox first{};
    bool haveFirst = false;
    for (double right = kPlotRight - 4; right - width >= kPlotLeft + 4; right -= step) {
        for (const bool below : {false, true}) {
            LabelBox box{right - width, right,
                         below ? lineY + kLabelGap : lineY - kLabelGap - height,
                         below ? lineY + kLabelGap + height : lineY - kLabelGap, below};
            if (box.top < kPriceTop || box.bottom > kPriceBottom) {
                continue;
            }
            if (!haveFirst) {
                first = box;
                haveFirst = true;
            }
            if (!PriceLineCrosses(bars, frame, box)) {
                return box;
            }
        }
    }
    if (haveFirst) {
        return first;  // nowhere clear: the label's halo keeps it legible over the line
    }
    return {kPlotRight - 4 - width, kPlotRight - 4.0, lineY - kLabelGap - height, lineY - kLabelGap,
            false};
}

void AppendPreviousClose(QByteArray& page, const std::vector<ChartBar>& bars, qint64 previousClose,
                         const Frame& frame) {
    const double y = frame.priceY(previousClose);
    AppendLine(page, kPlotLeft, y, kPlotRight, y, "#d08000",
               " stroke-width=\"1\" stroke-dasharray=\"6,4\"");
    QByteArray text = "Previous close ";
    AppendCents(text, previousClose);
    const LabelBox box =
        PlacePreviousCloseLabel(bars, frame, previousClose, static_cast<int>(text.size()));
    // Above the line the text stands on its base line; below, it hangs from its top. Either way
    // it grows away from the line when the page's script enlarges it. The white halo keeps it
    // legible if the price line comes near all the same.
    page.append("<g class=\"axis\" font-size=\"");
    AppendInteger(page, kLabelUnits);
    page.append("\" dominant-baseline=\"");
    page.append(box.below ? "hanging" : "alphabetic");
    page.append("\" fill=\"#a06000\" stroke=\"white\" stroke-width=\"3\" paint-order=\"stroke\">");
    AppendTextStart(page, box.right, box.below ? box.top : box.bottom, "end");
    page.append(text);
    page.append("</text></g>");
}

// An invisible strip per day whose title the browser shows as its tooltip.
void AppendDayTips(QByteArray& page, const std::vector<ChartBar>& bars, const Frame& frame) {
    page.append("<g fill=\"white\" fill-opacity=\"0\">");
    for (size_t i = 0; i < bars.size(); ++i) {
        page.append("<rect x=\"");
        AppendCoordinate(page, frame.x(i) - frame.slot / 2);
        page.append("\" y=\"");
        AppendInteger(page, kPriceTop);
        page.append("\" width=\"");
        AppendCoordinate(page, frame.slot);
        page.append("\" height=\"");
        AppendInteger(page, kVolumeBottom - kPriceTop);
        page.append("\"><title>");
        AppendDate(page, bars[i].date, "ddd MMM d yyyy");
        page.append(": close ");
        AppendCents(page, bars[i].closeCents);
        page.append(", volume ");
        AppendGrouped(page, bars[i].volume);
        page.append("</title></rect>");
    }
    page.append("</g>");
}

// The chart scales with the window; this keeps its labels at least kMinLabelPixels high on
// screen, however small the window, by enlarging them in drawing units, and then hides each tick
// whose label would overlap the label kept before it on its axis.
void AppendLabelScript(QByteArray& page) {
    page.append(
        "<script>(function(){"
        "var svg=document.getElementById('chart');"
        "function overlap(a,b){return a.x<b.x+b.width+3&&b.x<a.x+a.width+3&&"
        "a.y<b.y+b.height+1&&b.y<a.y+a.height+1;}"
        "function layout(){"
        "var m=svg.getScreenCTM();if(!m||!m.a)return;"
        "var size=Math.max(");
    AppendInteger(page, kLabelUnits);
    page.append(",");
    AppendInteger(page, kMinLabelPixels);
    page.append(
        "/m.a);"
        "svg.querySelectorAll('g.axis').forEach(function(axis){"
        "axis.setAttribute('font-size',size.toFixed(2));"
        "var kept=null;"
        "axis.querySelectorAll('g.tick').forEach(function(tick){"
        "tick.style.display='';"
        "var box=tick.querySelector('text').getBBox();"
        "if(kept&&overlap(box,kept)){tick.style.display='none';}else{kept=box;}"
        "});});}"
        "layout();window.addEventListener('resize',layout);"
        "})();</script>");
}

// The extremes the page states and the frame's price range covers.
struct ChartFigures {
    qint64 high = 0;
    qint64 low = 0;
    qint64 maxVolume = 0;
};

ChartFigures FiguresOf(const std::vector<ChartBar>& bars) {
    ChartFigures figures{bars.front().closeCents, bars.front().closeCents, 0};
    for (const ChartBar& bar : bars) {
        figures.high = std::max(figures.high, bar.closeCents);
        figures.low = std::min(figures.low, bar.closeCents);
        figures.maxVolume = std::max(figures.maxVolume, bar.volume);
    }
    return figures;
}

// The page's head, the title line and the line of figures above the chart.
void AppendChartHeading(QByteArray& page, const ChartSeries& series, const ChartFigures& figures) {
    const std::vector<ChartBar>& bars = series.bars;
    AppendSourceStatement(page, series.source);
    page.append("<html><head><title>");
    AppendHtmlEscaped(page, series.symbol);
    page.append(
        " - 1 Year Chart</title><style>body{margin:8px 12px;font-family:sans-serif}"
        "h2{margin:4px 0}p{margin:4px 0}"
        "svg{display:block;width:100%;height:calc(100vh - 175px);min-height:360px;"
        "overflow:visible;min-width:");
    AppendInteger(page, kMinChartPixels);
    page.append("px}</style></head><body bgcolor=\"white\">");
    if (qstrcmp(series.source.kind, "simulated") == 0) {
        page.append(kSimulatedBand);
    }
    page.append("<h2>");
    if (!series.name.isEmpty() && series.name != series.symbol) {
        AppendHtmlEscaped(page, series.name);
        page.append(" (");
        AppendHtmlEscaped(page, series.symbol);
        page.append(')');
    } else {
        AppendHtmlEscaped(page, series.symbol);
    }
    page.append("</h2><p>52-week high: <b>");
    AppendCents(page, figures.high);
    page.append("</b> &nbsp; 52-week low: <b>");
    AppendCents(page, figures.low);
    page.append("</b> &nbsp; Last close shown: <b>");
    AppendCents(page, bars.back().closeCents);
    page.append("</b> &nbsp; Previous close: <b>");
    if (series.previousCloseCents) {
        AppendCents(page, *series.previousCloseCents);
    } else {
        page.append("N/A");
    }
    page.append("</b></p><p>");
    AppendDate(page, bars.front().date, "MMM d yyyy");
    page.append(" to ");
    AppendDate(page, bars.back().date, "MMM d yyyy");
    // Which source drew it: a chain asks its sources in turn for the first with a history.
    if (qstrcmp(series.source.kind, "live") == 0 && !series.source.name.isEmpty()) {
        page.append(" &nbsp; Daily closes from <b>");
        AppendHtmlEscaped(page, series.source.name);
        page.append("</b>");
    }
    page.append(" &nbsp; <small>Point at a day for its close and volume.</small></p>");
}

void AppendChartDrawing(QByteArray& page, const ChartSeries& series, const Frame& frame) {
    const std::vector<ChartBar>& bars = series.bars;
    page.append("<svg id=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ");
    AppendInteger(page, kViewWidth);
    page.append(' ');
    AppendInteger(page, kViewHeight);
    page.append("\" preserveAspectRatio=\"xMidYMid meet\" font-family=\"sans-serif\">");
    AppendPriceAxis(page, frame);
    AppendVolumeAxis(page, frame);
    AppendMonthTicks(page, bars, frame);
    AppendLine(page, kPlotLeft, kPriceTop, kPlotLeft, kVolumeBottom, kAxisColour);
    AppendLine(page, kPlotLeft, kPriceBottom, kPlotRight, kPriceBottom, kAxisColour);
    AppendLine(page, kPlotLeft, kVolumeBottom, kPlotRight, kVolumeBottom, kAxisColour);
    AppendVolumeBars(page, bars, frame);
    AppendVolumeCaption(page);
    if (series.previousCloseCents) {
        AppendPreviousClose(page, bars, *series.previousCloseCents, frame);
    }
    AppendPriceLine(page, bars, frame);
    AppendDayTips(page, bars, frame);
    page.append("</svg>");
}

}  // namespace

QByteArray BuildChartPage(const ChartSeries& series, const char* footNote) {
    const ChartFigures figures = FiguresOf(series.bars);
    // The quote's previous close, not the history's: the history may end a session earlier.
    const std::optional<qint64> previousClose = series.previousCloseCents;
    const Frame frame = FrameFor(
        series.bars.size(), previousClose ? std::min(figures.low, *previousClose) : figures.low,
        previousClose ? std::max(figures.high, *previousClose) : figures.high, figures.maxVolume);
    QByteArray page;
    page.reserve(kChartBytes);
    AppendChartHeading(page, series, figures);
    AppendChartDrawing(page, series, frame);
    AppendLabelScript(page);
    page.append("<p><small>");
    page.append(footNote);
    page.append("</small></p></body></html>");
    return page;
}

}  // namespace quotesite
