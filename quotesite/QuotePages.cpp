/*
 * Builds the delayed and real-time quote pages and the error page as HTML strings. A quote page is
 * a fixed head, an "as of" line, a table head for its kind, one row or filler per requested
 * symbol, and a shared foot. Each figure is worked out by QuoteAt() for one session point, so all
 * rows show the same moment. The row functions write their cells in the order of the matching
 * table head, and the two must be changed together.
 */
#include "quotesite/QuotePages.h"

#include "quotesite/Figures.h"
#include "quotesite/HtmlText.h"
#include "quotesite/Market.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"

#include <QLocale>

namespace quotesite {

namespace {

// Colour codes that a reader of the real-time page takes as the direction of a change.
constexpr char kRiseColour[] = "#008800";
constexpr char kFallColour[] = "#cc0000";
constexpr char kFlatColour[] = "#000000";

// These two only size the first allocation; a longer page still grows as needed.
constexpr qsizetype kPageFrameBytes = 2048;
constexpr qsizetype kRowBytes = 420;

// Nothing before the table header may read like the start of the quote table, so the page head
// avoids those words altogether; the header cell "Symbol" is the first.
constexpr char kPageHead[] =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
    "<title>Ticklane Quote Site - Quotes</title></head><body bgcolor=\"white\">"
    "<table width=\"100%\" cellpadding=\"4\" cellspacing=\"0\" border=\"0\"><tr>"
    "<td><b>Ticklane Quote Site</b></td><td align=\"right\">"
    "<a href=\"/q/cq?s=%5EDJI,%5EIXIC,%5EGSPC&amp;d=v1\">Market Indices</a></td></tr></table>";

// Six columns, filled in this order by AppendDelayedRow(). The table stays open here and is closed
// by kPageFoot.
constexpr char kDelayedTableHead[] =
    "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"100%\"><tr>"
    "<th align=\"left\" nowrap>Symbol</th><th align=\"center\" nowrap>Time</th>"
    "<th align=\"right\" nowrap>Last Trade</th><th align=\"right\" nowrap>Change</th>"
    "<th align=\"right\" nowrap>% Change</th><th align=\"right\" nowrap>Volume</th></tr>";

// Seven columns, filled by AppendRealTimeRow(). Its row for a delisted symbol spans the six after
// the symbol, so a column added here changes that number too.
constexpr char kRealTimeTableHead[] =
    "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"100%\"><tr>"
    "<th align=\"left\" nowrap>Symbol</th><th align=\"center\" nowrap>Time</th>"
    "<th align=\"right\" nowrap>Trade</th><th align=\"right\" nowrap>Change</th>"
    "<th align=\"right\" nowrap>After Hours</th><th align=\"right\" nowrap>Bid</th>"
    "<th align=\"right\" nowrap>Ask</th></tr>";

// Starts by closing the table that either table head opened, so it must follow the last row
// directly.
constexpr char kPageFoot[] =
    "</table><p><small>Quotes are simulated by the Ticklane quote site for testing and "
    "demonstration. They follow a made-up market and are not investment advice. Delayed "
    "quotes lag the market by 15 minutes. Real-time quotes show the latest simulated trade, "
    "the change since the previous close, the after-hours change since the close, and the "
    "best bid and ask. Prices are in U.S. dollars, volumes in shares, and times are New York "
    "time (ET).</small></p></body></html>";

const char* DirectionColour(qint64 change) {
    return change > 0 ? kRiseColour : (change < 0 ? kFallColour : kFlatColour);
}

// Opens the table row; the row function that calls this must close it. The symbol goes in
// unescaped, both in the link and as text, so it must hold no markup characters.
void AppendSymbolCell(QByteArray& out, const QByteArray& symbol) {
    out.append("<tr><td nowrap><a href=\"/q?s=");
    out.append(symbol);
    out.append("\">");
    out.append(symbol);
    out.append("</a></td>");
}

// A quote without a trade in this session shows an empty time cell or one holding only "ET";
// which of the two is fixed per symbol.
void AppendTimeCell(QByteArray& out, const ListedSymbol& listed, const Quote& quote,
                    bool withZone) {
    out.append("<td align=\"center\">");
    // Without a trade, the lowest bit of symbolHash decides: a hash of 7 shows "ET" and a hash of
    // 8 leaves the cell empty. A delisted symbol's cell is empty in either case.
    if (quote.traded) {
        AppendClockTime(out, quote.tradeMinute);
        if (withZone) {
            out.append(" ET");
        }
    } else if (!quote.delisted && (listed.symbolHash & 1) != 0) {
        out.append("ET");
    }
    out.append("</td>");
}

void AppendDelayedRow(QByteArray& out, const ListedSymbol& listed, const Quote& quote) {
    AppendSymbolCell(out, listed.symbol);
    // The time and its zone are two words here, as in "4:01pm ET".
    AppendTimeCell(out, listed, quote, true);
    out.append("<td align=\"right\"><b>");
    AppendCents(out, quote.lastCents);
    out.append("</b></td><td align=\"right\"><font color=\"");
    // One change value gives both colours, the amount and the percentage, so the two cells cannot
    // disagree.
    const qint64 change = quote.changeCents();
    out.append(DirectionColour(change));
    out.append("\">");
    AppendCents(out, change);
    out.append("</font></td><td align=\"right\"><font color=\"");
    out.append(DirectionColour(change));
    out.append("\">");
    AppendSignedPercent(out, PercentHundredths(change, quote.previousCloseCents));
    out.append("</font></td><td align=\"right\">");
    AppendGrouped(out, quote.volume);
    out.append("</td>");
    // Adds a seventh cell beyond the six of the table head, after the usual figures; the real-time
    // row replaces its figures instead.
    if (quote.delisted) {
        out.append("<td>no longer quoted</td>");
    }
    out.append("</tr>");
}

// The percentage is written without a sign, so the font colour is what gives its direction. base
// is the price that the change is measured from.
void AppendChangeCell(QByteArray& out, qint64 change, qint64 base) {
    out.append("<td align=\"right\"><font color=\"");
    out.append(DirectionColour(change));
    out.append("\">");
    AppendCents(out, change);
    out.append(" (");
    AppendUnsignedPercent(out, PercentHundredths(change, base));
    out.append(")</font></td>");
}

void AppendRealTimeRow(QByteArray& out, const ListedSymbol& listed, const Quote& quote) {
    AppendSymbolCell(out, listed.symbol);
    if (quote.delisted) {
        // No colour code of its own: the text alone marks it.
        out.append("<td colspan=\"6\">no longer quoted</td></tr>");
        return;
    }
    AppendTimeCell(out, listed, quote, true);
    out.append("<td align=\"right\"><b>");
    AppendCents(out, quote.lastCents);
    out.append("</b>&nbsp;</td>");
    AppendChangeCell(out, quote.changeCents(), quote.previousCloseCents);
    // The after-hours change is measured from the last trade price, not from the previous close as
    // in the cell before it.
    AppendChangeCell(out, quote.afterHoursChangeCents, quote.lastCents);
    out.append("<td align=\"right\">");
    AppendCents(out, quote.bidCents);
    out.append("</td><td align=\"right\">&nbsp;");
    AppendCents(out, quote.askCents);
    out.append("</td></tr>");
}

// Stands in for a symbol the site does not list: markup only, no text and no symbol.
void AppendMissingFiller(QByteArray& out) {
    // Taken before anything is added, so the length counted below is that of this filler alone and
    // not of the whole page.
    const qsizetype start = out.size();
    out.append("<!-- not listed ");
    const qsizetype closing = 4;
    // Pads so that the comment with its four closing characters is exactly
    // kMissingSymbolFillerBytes long. For a size of 100 that is 16 opening characters, 80 dots and
    // 4 closing ones. Below 20 no dots are added and the filler stays at 20.
    while (out.size() - start < kMissingSymbolFillerBytes - closing) {
        out.append('.');
    }
    out.append(" -->");
}

void AppendAsOfLine(QByteArray& out, const char* heading, const QDateTime& instant) {
    const QDateTime local = instant.toTimeZone(NewYorkZone());
    out.append("<h2>");
    out.append(heading);
    out.append("</h2><p>As of ");
    // Whole minutes since midnight, with the seconds dropped: 16:01:59 becomes 961.
    AppendClockTime(out, local.time().msecsSinceStartOfDay() / 60000);
    out.append(" ET, ");
    out.append(QLocale::c().toString(local.date(), QStringLiteral("ddd MMM d yyyy")).toLatin1());
    out.append(".</p>");
}

}  // namespace

QByteArray BuildQuotePage(QuotePageKind kind, const Listing& listing, quint32 seed,
                          const QDateTime& now, const std::vector<QByteArray>& symbols) {
    const bool delayed = kind == QuotePageKind::Delayed;
    // The delay is made by moving the clock back, not by changing quotes, so the "as of" line and
    // the figures agree. With a lag of 15 minutes, a request at 16:10 shows the market at 15:55.
    const QDateTime instant = delayed ? now.addSecs(-kDelayedPageLagMinutes * 60) : now;
    // Located once for the whole page, so no row can fall into a different minute or session than
    // its neighbours.
    const SessionPoint point = LocateSession(instant);

    QByteArray page;
    page.reserve(kPageFrameBytes + kRowBytes * static_cast<qsizetype>(symbols.size()));
    page.append(kPageHead);
    AppendAsOfLine(page, delayed ? "Delayed Quotes" : "Real-Time Quotes", instant);
    page.append(delayed ? kDelayedTableHead : kRealTimeTableHead);
    // Rows follow the request order, and a symbol given twice gets two rows.
    for (const QByteArray& symbol : symbols) {
        const ListedSymbol* listed = listing.find(symbol);
        // An unlisted symbol leaves only an HTML comment, so the visible table can have fewer rows
        // than symbols were asked for.
        if (listed == nullptr) {
            AppendMissingFiller(page);
            continue;
        }
        const Quote quote = QuoteAt(*listed, seed, point);
        if (delayed) {
            AppendDelayedRow(page, *listed, quote);
        } else {
            AppendRealTimeRow(page, *listed, quote);
        }
    }
    page.append(kPageFoot);
    return page;
}

// Only message is escaped; reason goes into the title and heading as it stands, so callers must
// pass plain text there.
QByteArray BuildErrorPage(int status, const char* reason, const QByteArray& message) {
    QByteArray page;
    page.reserve(512);
    page.append("<html><head><title>");
    AppendInteger(page, status);
    page.append(' ');
    page.append(reason);
    page.append("</title></head><body><h1>");
    AppendInteger(page, status);
    page.append(' ');
    page.append(reason);
    page.append("</h1><p>");
    AppendHtmlEscaped(page, message);
    page.append("</p></body></html>");
    return page;
}

}  // namespace quotesite
