#include "quotesite/pages/QuotePages.h"

#include "quotesite/Figures.h"
#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/pages/HtmlText.h"
#include "quotesite/pages/SourceStatement.h"

#include <QLocale>

#include <cstring>

namespace quotesite {

namespace {

// Colour codes that a reader of the real-time page takes as the direction of a change.
constexpr char kRiseColour[] = "#008800";
constexpr char kFallColour[] = "#cc0000";
constexpr char kFlatColour[] = "#000000";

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

constexpr char kDelayedTableHead[] =
    "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"100%\"><tr>"
    "<th align=\"left\" nowrap>Symbol</th><th align=\"center\" nowrap>Time</th>"
    "<th align=\"right\" nowrap>Last Trade</th><th align=\"right\" nowrap>Change</th>"
    "<th align=\"right\" nowrap>% Change</th><th align=\"right\" nowrap>Volume</th></tr>";

constexpr char kRealTimeTableHead[] =
    "<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\" width=\"100%\"><tr>"
    "<th align=\"left\" nowrap>Symbol</th><th align=\"center\" nowrap>Time</th>"
    "<th align=\"right\" nowrap>Trade</th><th align=\"right\" nowrap>Change</th>"
    "<th align=\"right\" nowrap>After Hours</th><th align=\"right\" nowrap>Bid</th>"
    "<th align=\"right\" nowrap>Ask</th></tr>";

const char* DirectionColour(qint64 change) {
    return change > 0 ? kRiseColour : (change < 0 ? kFallColour : kFlatColour);
}

// Writes the symbol's link and returns where the link form a reader looks for begins: the "="
// before the symbol, which is where the reader takes the match of a one- or two-character
// symbol, and one before where it takes a longer one.
qsizetype AppendSymbolCell(QByteArray& out, const QByteArray& symbol) {
    out.append("<tr><td nowrap><a href=\"/q?s");
    const qsizetype reference = out.size();
    out.append('=');
    AppendHtmlEscaped(out, symbol);
    out.append("\">");
    AppendHtmlEscaped(out, symbol);
    out.append("</a></td>");
    return reference;
}

// A reader moves a fixed distance past each symbol it finds before looking for the next one,
// so a short row (a delisted symbol, say) is padded with a comment until the next symbol lies
// well beyond that distance.
void PadToQuoteSpacing(QByteArray& out, qsizetype reference) {
    const qsizetype used = out.size() - reference;
    if (used >= kMinQuoteSpacingBytes) {
        return;
    }
    out.append("<!-- ");
    while (out.size() - reference < kMinQuoteSpacingBytes - 4) {
        out.append('.');
    }
    out.append(" -->");
}

// "12/15": the date of a quote from an earlier session, one word where the time would stand.
void AppendMonthDay(QByteArray& out, const QDate& date) {
    AppendInteger(out, date.month());
    out.append('/');
    AppendInteger(out, date.day());
}

// A quote without a trade in this session shows an empty time cell or one holding only "ET".
void AppendTimeCell(QByteArray& out, const QuoteFigures& quote, const QDate& sessionDate) {
    out.append("<td align=\"center\">");
    const QDateTime local =
        quote.tradeTime.isValid() ? quote.tradeTime.toTimeZone(NewYorkZone()) : QDateTime();
    const bool earlierDay = local.isValid() && sessionDate.isValid() && local.date() < sessionDate;
    if (quote.state == QuoteState::Trades && earlierDay) {
        AppendMonthDay(out, local.date());
        out.append(" ET");
    } else if (quote.state == QuoteState::Trades && local.isValid() && quote.timeKnown) {
        AppendClockTime(out, local.time().msecsSinceStartOfDay() / 60000);
        out.append(" ET");
    } else if (quote.state == QuoteState::NoTradeToday && quote.noTradeShowsZone) {
        out.append("ET");
    }
    out.append("</td>");
}

// A change the source does not give. The cell keeps a colour code of its own (the one of no
// change), so a reader that takes the first code as the change direction and the second as the
// after-hours one never takes them from the next cell or the next row.
void AppendMissingChangeCell(QByteArray& out) {
    out.append("<td align=\"right\"><font color=\"");
    out.append(kFlatColour);
    out.append("\">N/A</font></td>");
}

// A listed symbol the source could not answer: an empty time cell and "N/A" for every figure,
// so it reads as a quote without figures, never as an unknown symbol.
void AppendUnavailableDelayedRow(QByteArray& out, const QByteArray& symbol) {
    const qsizetype reference = AppendSymbolCell(out, symbol);
    out.append("<td align=\"center\"></td><td align=\"right\"><b>N/A</b></td>");
    AppendMissingChangeCell(out);
    AppendMissingChangeCell(out);
    out.append("<td align=\"right\">N/A</td></tr>");
    PadToQuoteSpacing(out, reference);
}

void AppendDelayedRow(QByteArray& out, const QuoteFigures& quote, const QDate& sessionDate) {
    if (quote.state == QuoteState::Unavailable) {
        AppendUnavailableDelayedRow(out, quote.symbol);
        return;
    }
    const qsizetype reference = AppendSymbolCell(out, quote.symbol);
    // The time and its zone are two words here, as in "4:01pm ET".
    AppendTimeCell(out, quote, sessionDate);
    out.append("<td align=\"right\"><b>");
    AppendCents(out, quote.lastCents);
    out.append("</b></td>");
    if (const std::optional<qint64> change = quote.changeCents()) {
        out.append("<td align=\"right\"><font color=\"");
        out.append(DirectionColour(*change));
        out.append("\">");
        AppendCents(out, *change);
        out.append("</font></td><td align=\"right\"><font color=\"");
        out.append(DirectionColour(*change));
        out.append("\">");
        AppendSignedPercent(out, PercentHundredths(*change, *quote.previousCloseCents));
        out.append("</font></td>");
    } else {
        // Without a previous close there is neither a change nor a percent change to show.
        out.append("<td align=\"right\">N/A</td><td align=\"right\">N/A</td>");
    }
    out.append("<td align=\"right\">");
    if (quote.volume) {
        AppendGrouped(out, *quote.volume);
    } else {
        out.append("N/A");
    }
    out.append("</td>");
    if (quote.state == QuoteState::Delisted) {
        out.append("<td>no longer quoted</td>");
    }
    out.append("</tr>");
    PadToQuoteSpacing(out, reference);
}

void AppendChangeCell(QByteArray& out, qint64 change, qint64 base) {
    out.append("<td align=\"right\"><font color=\"");
    out.append(DirectionColour(change));
    out.append("\">");
    AppendCents(out, change);
    out.append(" (");
    AppendUnsignedPercent(out, PercentHundredths(change, base));
    out.append(")</font></td>");
}

void AppendPriceCell(QByteArray& out, const std::optional<qint64>& cents, const char* lead) {
    out.append("<td align=\"right\">");
    out.append(lead);
    if (cents) {
        AppendCents(out, *cents);
    } else {
        out.append("N/A");
    }
    out.append("</td>");
}

// A listed symbol the source could not answer: the time cell empty, every figure "N/A".
void AppendUnavailableRealTimeRow(QByteArray& out, const QByteArray& symbol) {
    const qsizetype reference = AppendSymbolCell(out, symbol);
    out.append("<td align=\"center\"></td><td align=\"right\"><b>N/A</b>&nbsp;</td>");
    AppendMissingChangeCell(out);
    AppendMissingChangeCell(out);
    AppendPriceCell(out, std::nullopt, "");
    AppendPriceCell(out, std::nullopt, "&nbsp;");
    out.append("</tr>");
    PadToQuoteSpacing(out, reference);
}

void AppendRealTimeRow(QByteArray& out, const QuoteFigures& quote, const QDate& sessionDate) {
    if (quote.state == QuoteState::Unavailable) {
        AppendUnavailableRealTimeRow(out, quote.symbol);
        return;
    }
    const qsizetype reference = AppendSymbolCell(out, quote.symbol);
    if (quote.state == QuoteState::Delisted) {
        // No colour code of its own: the text alone marks it.
        out.append("<td colspan=\"6\">no longer quoted</td></tr>");
        PadToQuoteSpacing(out, reference);
        return;
    }
    AppendTimeCell(out, quote, sessionDate);
    out.append("<td align=\"right\"><b>");
    AppendCents(out, quote.lastCents);
    out.append("</b>&nbsp;</td>");
    if (const std::optional<qint64> change = quote.changeCents()) {
        AppendChangeCell(out, *change, *quote.previousCloseCents);
    } else {
        AppendMissingChangeCell(out);
    }
    if (quote.afterHoursChangeCents) {
        AppendChangeCell(out, *quote.afterHoursChangeCents, quote.lastCents);
    } else {
        AppendMissingChangeCell(out);
    }
    AppendPriceCell(out, quote.bidCents, "");
    AppendPriceCell(out, quote.askCents, "&nbsp;");
    out.append("</tr>");
    PadToQuoteSpacing(out, reference);
}

// Stands in for a symbol the site does not list: markup only, no text and no symbol.
void AppendMissingFiller(QByteArray& out) {
    const qsizetype start = out.size();
    out.append("<!-- not listed ");
    const qsizetype closing = 4;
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
    AppendClockTime(out, local.time().msecsSinceStartOfDay() / 60000);
    out.append(" ET, ");
    out.append(QLocale::c().toString(local.date(), QStringLiteral("ddd MMM d yyyy")).toLatin1());
    out.append(".</p>");
}

}  // namespace

bool WriteTheSamePage(const QuoteBatch& a, const QuoteBatch& b) {
    constexpr qint64 kMinuteMs = 60 * 1000;
    return a.asOf.isValid() == b.asOf.isValid() &&
           (!a.asOf.isValid() ||
            a.asOf.toMSecsSinceEpoch() / kMinuteMs == b.asOf.toMSecsSinceEpoch() / kMinuteMs) &&
           a.sessionDate == b.sessionDate && std::strcmp(a.source.kind, b.source.kind) == 0 &&
           a.source.name == b.source.name && a.source.trouble == b.source.trouble &&
           a.source.cached == b.source.cached && a.quotes == b.quotes;
}

QByteArray BuildQuotePage(QuotePageKind kind, const QuoteBatch& batch, const char* footNote) {
    const bool delayed = kind == QuotePageKind::Delayed;
    QByteArray page;
    page.reserve(kPageFrameBytes + kRowBytes * static_cast<qsizetype>(batch.quotes.size()));
    std::vector<QByteArray> unavailable;
    std::vector<QByteArray> delisted;
    std::vector<QByteArray> currencies;  // "VOD.L:GBp": the currency of a row's prices
    for (const QuoteFigures& quote : batch.quotes) {
        if (quote.state == QuoteState::Unavailable) {
            unavailable.push_back(quote.symbol);
        } else if (quote.state == QuoteState::Delisted) {
            delisted.push_back(quote.symbol);
        } else if (!quote.currency.isEmpty() && quote.state != QuoteState::NotKnown) {
            currencies.push_back(quote.symbol + ':' + quote.currency);
        }
    }
    AppendSourceStatement(page, batch.source, unavailable, delisted, currencies);
    page.append(kPageHead);
    AppendAsOfLine(page, delayed ? "Delayed Quotes" : "Real-Time Quotes", batch.asOf);
    page.append(delayed ? kDelayedTableHead : kRealTimeTableHead);
    for (const QuoteFigures& quote : batch.quotes) {
        if (quote.state == QuoteState::NotKnown) {
            AppendMissingFiller(page);
        } else if (delayed) {
            AppendDelayedRow(page, quote, batch.sessionDate);
        } else {
            AppendRealTimeRow(page, quote, batch.sessionDate);
        }
    }
    page.append("</table><p><small>");
    page.append(footNote);
    page.append("</small></p></body></html>");
    return page;
}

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
