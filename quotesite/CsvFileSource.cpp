/*
 * Answers quote and chart requests from the user's price file. Each request first runs refresh(),
 * which parses the file only when its time or size differs from the last good load. The parsed
 * result replaces prices_ as a whole, and only when the header was usable, so a failed read leaves
 * the earlier prices in place. A bad row costs only that row. lastFault_ carries the current
 * failure to load(), to the log and to the source shown on pages.
 */
#include "quotesite/CsvFileSource.h"

#include "quotesite/CsvText.h"
#include "quotesite/Market.h"
#include "quotesite/RequestLog.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace quotesite {

namespace {

constexpr qsizetype kMaxSymbolChars = 10;
// 16 << 20 is 16,777,216 bytes; a file of exactly this size is still read.
constexpr qint64 kMaxFileBytes = 16 << 20;

constexpr char kFootNote[] =
    "Prices come from the price file this site was started with; times are New York time (ET), "
    "and a price from an earlier day shows its date (month/day). Figures the file does not "
    "give are shown as not available.";

// Column positions found in the header. -1 marks a column the header lacks; FieldAt() turns that
// into an empty field, so optional columns need no check of their own.
struct Columns {
    qsizetype symbol = -1;
    qsizetype price = -1;
    qsizetype previous = -1;
    qsizetype time = -1;
    qsizetype volume = -1;
    qsizetype bid = -1;
    qsizetype ask = -1;
    qsizetype name = -1;
};

// The order of names decides, not the order in the file: with both "close" and "price" in the
// header, the price lookup takes "price" because it is listed first. The header must already have
// gone through FoldedName().
qsizetype FindColumn(const QList<QByteArray>& header, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const qsizetype at = header.indexOf(QByteArray(name));
        if (at >= 0) {
            return at;
        }
    }
    return -1;
}

// Accepts capital letters only, so the symbol must be converted to upper case before this test.
bool SymbolCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '^';
}

// Gives an empty field both for a column the header lacks and for a row that is shorter than the
// header.
QByteArray FieldAt(const QList<QByteArray>& fields, qsizetype index) {
    return index >= 0 && index < fields.size() ? fields[index] : QByteArray();
}

// A New York date and time from "HH:MM[:SS]", "h:mmam", "YYYY-MM-DD" or both joined by a blank
// or "T"; timeKnown tells whether a time of day was given.
QDateTime ParseWhen(const QByteArray& field, const QDate& today, bool& timeKnown, bool& ok) {
    // Set before the empty check: an empty field returns an invalid date-time with ok still true,
    // which means no time was given rather than a bad one.
    ok = true;
    timeKnown = false;
    // Lower case lets the separator pattern below match a "T" between date and time.
    const QString text = QString::fromLatin1(field.trimmed()).toLower();
    if (text.isEmpty()) {
        return {};
    }
    QString datePart;
    QString timePart = text;
    // The digit required after the separator keeps the blank in "4:00 pm" from counting as a
    // split.
    const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("[ t](?=\\d)")));
    // A dash at index 4 marks a leading date. "2026-12-15T16:00" splits at 10 into "2026-12-15"
    // and "16:00"; a bare date leaves the time part empty.
    if (text.size() >= 10 && text[4] == QLatin1Char('-')) {
        datePart = text.left(10);
        timePart = split == 10 ? text.mid(11) : QString();
        // Text after the ten date characters must follow a blank or "T" and start with a digit;
        // "2026-12-15x" is refused.
        if (split != 10 && text.size() > 10) {
            ok = false;
            return {};
        }
    }
    QDate date = today;
    if (!datePart.isEmpty()) {
        date = QDate::fromString(datePart, Qt::ISODate);
    }
    QTime time;
    if (!timePart.isEmpty()) {
        // The first format that fits the whole text wins. "4:00pm" fails both 24-hour formats
        // because of its ending, then matches "h:mmap" and becomes 16:00.
        for (const char* format : {"H:mm", "H:mm:ss", "h:mmap", "h:mm ap", "h:mm:ssap"}) {
            time = QLocale::c().toTime(timePart, QLatin1String(format));
            if (time.isValid()) {
                break;
            }
        }
    }
    if (!date.isValid() || (!timePart.isEmpty() && !time.isValid())) {
        ok = false;
        return {};
    }
    timeKnown = time.isValid();
    // A date without a time is set to noon; timeKnown stays false so that callers can tell this
    // 12:00 did not come from the file.
    return QDateTime(date, time.isValid() ? time : QTime(12, 0), NewYorkZone());
}

}  // namespace

// Faults have two levels: a header without the needed columns sets error and returns no prices,
// while a bad row adds one entry to skipped and parsing goes on.
CsvPrices ParseCsvPrices(const QByteArray& text, const QDate& today) {
    CsvPrices prices;
    const QList<QByteArray> lines = text.split('\n');
    qsizetype headerLine = 0;
    while (headerLine < lines.size() && lines[headerLine].trimmed().isEmpty()) {
        ++headerLine;
    }
    // lines.value() gives an empty array when the file holds only blank lines, where indexing
    // would run past the end. The missing columns are then reported below.
    QList<QByteArray> header = SplitCsvLine(lines.value(headerLine));
    for (QByteArray& name : header) {
        name = FoldedName(name);
    }
    Columns columns;
    columns.symbol = FindColumn(header, {"symbol", "ticker", "sym"});
    columns.price = FindColumn(header, {"price", "last", "lastprice", "close", "lasttrade"});
    columns.previous = FindColumn(
        header, {"previousclose", "prevclose", "prev", "previous", "priorclose", "prevclosing"});
    columns.time = FindColumn(header, {"time", "datetime", "date", "lasttime", "tradetime"});
    columns.volume = FindColumn(header, {"volume", "vol"});
    columns.bid = FindColumn(header, {"bid"});
    columns.ask = FindColumn(header, {"ask", "offer"});
    columns.name = FindColumn(header, {"name", "company", "description"});
    if (columns.symbol < 0 || columns.price < 0 || columns.previous < 0) {
        prices.error =
            QStringLiteral("its first line must name the columns symbol, price and previous close");
        return prices;
    }
    for (qsizetype i = headerLine + 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) {
            continue;
        }
        // i counts from 0 over all lines, blank and comment lines included, so i + 1 is the line
        // number an editor shows.
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        const QList<QByteArray> fields = SplitCsvLine(line);
        const QByteArray symbol = FieldAt(fields, columns.symbol).toUpper();
        bool symbolOk = !symbol.isEmpty() && symbol.size() <= kMaxSymbolChars;
        for (char c : symbol) {
            symbolOk = symbolOk && SymbolCharacter(c);
        }
        if (!symbolOk) {
            prices.skipped.append(where + QStringLiteral("no usable symbol"));
            continue;
        }
        const std::optional<double> last = ParseDecimal(FieldAt(fields, columns.price));
        const std::optional<double> previous = ParseDecimal(FieldAt(fields, columns.previous));
        // Either step can fail, the parsing of the text or the conversion to cents; both leave the
        // value empty and skip the row.
        const std::optional<qint64> lastCents = last ? CentsOf(*last) : std::nullopt;
        const std::optional<qint64> previousCents = previous ? CentsOf(*previous) : std::nullopt;
        if (!lastCents || !previousCents) {
            prices.skipped.append(where +
                                  QStringLiteral("price or previous close is not a number"));
            continue;
        }
        CsvPrice price;
        price.lastCents = *lastCents;
        price.previousCloseCents = *previousCents;
        price.name = FieldAt(fields, columns.name);
        const QByteArray volume = FieldAt(fields, columns.volume);
        const std::optional<qint64> count = ParseCount(volume);
        // An empty volume is allowed and counts as 0; only text that is not a count skips the row.
        if (!volume.isEmpty() && !count) {
            prices.skipped.append(where + QStringLiteral("volume is not a number"));
            continue;
        }
        price.volume = count.value_or(0);
        bool whenOk = true;
        price.tradeTime = ParseWhen(FieldAt(fields, columns.time), today, price.timeKnown, whenOk);
        if (!whenOk) {
            prices.skipped.append(where + QStringLiteral("time is not a date or time of day"));
            continue;
        }
        // Bid and ask are optional: a missing or unreadable value leaves the target empty and does
        // not cost the row.
        for (auto [column, target] :
             {std::pair{columns.bid, &price.bidCents}, std::pair{columns.ask, &price.askCents}}) {
            if (const std::optional<double> value = ParseDecimal(FieldAt(fields, column))) {
                *target = CentsOf(*value);
            }
        }
        // insert() replaces an existing entry, so when a symbol appears twice the later usable
        // line wins.
        prices.bySymbol.insert(symbol, price);
    }
    return prices;
}

CsvFileSource::CsvFileSource(QString path, SiteClock clock)
    : path_(std::move(path)), clock_(std::move(clock)) {}

// Returns an empty string when the file was read, or the fault that refresh() recorded.
QString CsvFileSource::load() {
    refresh();
    return lastFault_;
}

QByteArray CsvFileSource::describe() const {
    return "csv:" + path_.toLocal8Bit();
}

const char* CsvFileSource::footNote() const {
    return kFootNote;
}

// Runs at the start of each request. An unchanged file returns early and a good read returns after
// storing its result, so the code after the branches is reached only with a fault set.
void CsvFileSource::refresh() {
    const QFileInfo info(path_);
    QString fault;
    if (!info.exists()) {
        fault = QStringLiteral("it is gone");
    } else if (info.lastModified() == loadedModified_ && info.size() == loadedSize_) {
        return;
    } else if (info.size() > kMaxFileBytes) {
        fault = QStringLiteral("it is larger than %1 bytes").arg(kMaxFileBytes);
    } else {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            fault = file.errorString();
        } else {
            // A time without a date gets the New York date of this read and keeps it until the
            // file is read again, even if requests come in on a later day.
            const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
            CsvPrices read = ParseCsvPrices(file.readAll(), today);
            if (!read.error.isEmpty()) {
                fault = read.error;
            } else {
                // Logged only once the header is accepted, so an unusable file gives just its own
                // fault and no row notes.
                for (const QString& skipped : std::as_const(read.skipped)) {
                    LogNote("price file " + path_.toLocal8Bit() + " " + skipped.toLocal8Bit() +
                            "; line skipped");
                }
                // The time and size stored with the prices were taken before the file was opened.
                // If the file is written to during the read, its new time or size differs from
                // them and the next request reads it again.
                prices_ = std::move(read);
                loadedModified_ = info.lastModified();
                loadedSize_ = info.size();
                lastFault_.clear();
                return;
            }
        }
    }
    // Each request retries a bad file, so the note is written only when the fault's text changes;
    // otherwise each page view would add a log line.
    if (fault != lastFault_) {
        LogNote("cannot read the price file " + path_.toLocal8Bit() + ": " + fault.toLocal8Bit() +
                (prices_.bySymbol.isEmpty() ? QByteArray() : "; keeping the last good prices"));
        lastFault_ = fault;
    }
    // Read again once it is back, even with the same time and size.
    loadedModified_ = QDateTime();
    loadedSize_ = -1;
}

// Reports the state that the last refresh() left, so callers run refresh() first.
PageSource CsvFileSource::pageSource() const {
    PageSource source;
    source.kind = "file";
    source.name = QFileInfo(path_).fileName().toUtf8();
    if (!lastFault_.isEmpty()) {
        source.trouble =
            "cannot read " + source.name + ": " + lastFault_.toUtf8() +
            (prices_.bySymbol.isEmpty() ? QByteArray()
                                        : QByteArray("; the last good prices are kept"));
    }
    return source;
}

// The page kind does not matter here: delayed and real-time pages get the same figures. done is
// called before this returns.
void CsvFileSource::quotes(QuotePageKind /*kind*/, const std::vector<QByteArray>& symbols,
                           QuotesDone done) {
    refresh();
    QuoteBatch batch;
    batch.asOf = clock_.now();
    batch.source = pageSource();
    // The session date is the latest New York day among all rows of the file, not just the
    // requested symbols. Rows without a time take no part.
    for (const CsvPrice& price : std::as_const(prices_.bySymbol)) {
        if (price.tradeTime.isValid()) {
            const QDate day = price.tradeTime.toTimeZone(NewYorkZone()).date();
            batch.sessionDate =
                batch.sessionDate.isValid() ? std::max(batch.sessionDate, day) : day;
        }
    }
    for (const QByteArray& symbol : symbols) {
        QuoteFigures figures;
        figures.symbol = symbol;
        const auto it = prices_.bySymbol.constFind(symbol);
        // Keys are in upper case and the lookup is exact. A symbol the file lacks still gets an
        // entry with only its symbol set, so the batch matches the request in length and order.
        if (it != prices_.bySymbol.constEnd()) {
            figures.state = QuoteState::Trades;
            figures.name = it->name;
            figures.lastCents = it->lastCents;
            figures.previousCloseCents = it->previousCloseCents;
            figures.volume = it->volume;
            figures.tradeTime = it->tradeTime;
            figures.timeKnown = it->timeKnown;
            figures.bidCents = it->bidCents;
            figures.askCents = it->askCents;
        }
        batch.quotes.push_back(std::move(figures));
    }
    done(std::move(batch));
}

void CsvFileSource::chart(const QByteArray& symbol, ChartDone done) {
    refresh();
    ChartResult result;
    result.series.symbol = symbol;
    result.series.source = pageSource();
    const auto it = prices_.bySymbol.constFind(symbol);
    if (it != prices_.bySymbol.constEnd()) {
        // The file holds one day: its previous close and its price.
        const QDate day = it->tradeTime.isValid() ? it->tradeTime.toTimeZone(NewYorkZone()).date()
                                                  : clock_.now().toTimeZone(NewYorkZone()).date();
        result.series.known = true;
        result.series.name = it->name.isEmpty() ? symbol : it->name;
        // Oldest first: the previous close goes on the trading day before, with volume 0 because
        // the file gives none for that day.
        result.series.bars.push_back(
            {TradingDayDate(TradingDayIndex(day) - 1), it->previousCloseCents, 0});
        result.series.bars.push_back({day, it->lastCents, it->volume});
    }
    done(std::move(result));
}

}  // namespace quotesite
