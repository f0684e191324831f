#include "quotesite/sources/CsvFileSource.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/http/RequestLog.h"
#include "quotesite/sources/CsvText.h"
#include "quotesite/sources/Market.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>

namespace quotesite {

namespace {

constexpr qsizetype kMaxSymbolChars = 10;

constexpr char kFootNote[] =
    "Prices come from the price file this site was started with; times are New York time (ET), "
    "and a price from an earlier day shows its date (month/day). Figures the file does not "
    "give are shown as not available.";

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

qsizetype FindColumn(const QList<QByteArray>& header, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const qsizetype at = header.indexOf(QByteArray(name));
        if (at >= 0) {
            return at;
        }
    }
    return -1;
}

bool SymbolCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '^';
}

QByteArray FieldAt(const QList<QByteArray>& fields, qsizetype index) {
    return index >= 0 && index < fields.size() ? fields[index] : QByteArray();
}

// A New York date and time from "HH:MM[:SS]", "h:mmam", "YYYY-MM-DD" or both joined by a blank
// or "T"; timeKnown tells whether a time of day was given.
QDateTime ParseWhen(const QByteArray& field, const QDate& today, bool& timeKnown, bool& ok) {
    ok = true;
    timeKnown = false;
    const QString text = QString::fromLatin1(field.trimmed()).toLower();
    if (text.isEmpty()) {
        return {};
    }
    QString datePart;
    QString timePart = text;
    const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("[ t](?=\\d)")));
    if (text.size() >= 10 && text[4] == QLatin1Char('-')) {
        datePart = text.left(10);
        timePart = split == 10 ? text.mid(11) : QString();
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
    return QDateTime(date, time.isValid() ? time : QTime(12, 0), NewYorkZone());
}

}  // namespace

CsvPrices ParseCsvPrices(const QByteArray& text, const QDate& today,
                         const std::atomic<bool>* stop) {
    CsvPrices prices;
    auto skip = [&prices](const QString& why) {
        if (prices.skipped.size() < kMaxBadPriceLinesLogged) {
            prices.skipped.append(why);
        }
        ++prices.skippedCount;
    };
    // Lines are taken one at a time: a large file never turns into millions of small arrays.
    qsizetype at = 0;
    qsizetype lineNumber = 0;
    auto nextLine = [&text, &at, &lineNumber](QByteArrayView& line) {
        if (at > text.size()) {
            return false;
        }
        qsizetype end = text.indexOf('\n', at);
        if (end < 0) {
            end = text.size();
        }
        line = QByteArrayView(text).sliced(at, end - at);
        at = end + 1;
        ++lineNumber;
        return true;
    };
    QByteArrayView headerText;
    while (nextLine(headerText) && headerText.trimmed().isEmpty()) {
    }
    QList<QByteArray> header = SplitCsvLine(headerText.toByteArray());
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
    if (columns.symbol < 0 || columns.price < 0) {
        prices.error = QStringLiteral("its first line must name the columns symbol and price");
        return prices;
    }
    QByteArrayView line;
    while (nextLine(line)) {
        if (stop != nullptr && lineNumber % kStopCheckLines == 0 && *stop) {
            break;
        }
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) {
            continue;
        }
        const QString where = QStringLiteral("line %1: ").arg(lineNumber);
        const QList<QByteArray> fields = SplitCsvLine(line.toByteArray());
        if (fields.size() < header.size()) {
            // A line cut short, as by a writer caught mid-write: its figures cannot be trusted.
            skip(where + QStringLiteral("%1 fields where the header names %2")
                             .arg(fields.size())
                             .arg(header.size()));
            continue;
        }
        const QByteArray symbol = FieldAt(fields, columns.symbol).toUpper();
        bool symbolOk = !symbol.isEmpty() && symbol.size() <= kMaxSymbolChars;
        for (char c : symbol) {
            symbolOk = symbolOk && SymbolCharacter(c);
        }
        if (!symbolOk) {
            skip(where + QStringLiteral("no usable symbol"));
            continue;
        }
        const std::optional<double> last = ParseDecimal(FieldAt(fields, columns.price));
        const QByteArray previousField = FieldAt(fields, columns.previous).trimmed();
        const std::optional<double> previous = ParseDecimal(previousField);
        const std::optional<qint64> lastCents = last ? CentsOf(*last) : std::nullopt;
        const std::optional<qint64> previousCents = previous ? CentsOf(*previous) : std::nullopt;
        // An empty previous close is one the file does not give; anything else must be a number.
        if (!lastCents || (!previousField.isEmpty() && !previousCents)) {
            skip(where + QStringLiteral("price or previous close is not a number"));
            continue;
        }
        CsvPrice price;
        price.lastCents = *lastCents;
        price.previousCloseCents = previousCents;
        price.name = FieldAt(fields, columns.name);
        const QByteArray volume = FieldAt(fields, columns.volume);
        const std::optional<qint64> count = ParseCount(volume);
        if (!volume.isEmpty() && !count) {
            skip(where + QStringLiteral("volume is not a number"));
            continue;
        }
        price.volume = count;
        bool whenOk = true;
        price.tradeTime = ParseWhen(FieldAt(fields, columns.time), today, price.timeKnown, whenOk);
        if (!whenOk) {
            skip(where + QStringLiteral("time is not a date or time of day"));
            continue;
        }
        for (auto [column, target] :
             {std::pair{columns.bid, &price.bidCents}, std::pair{columns.ask, &price.askCents}}) {
            if (const std::optional<double> value = ParseDecimal(FieldAt(fields, column))) {
                *target = CentsOf(*value);
            }
        }
        if (price.tradeTime.isValid()) {
            const QDate day = price.tradeTime.toTimeZone(NewYorkZone()).date();
            prices.sessionDate =
                prices.sessionDate.isValid() ? std::max(prices.sessionDate, day) : day;
        }
        prices.bySymbol.insert(symbol, price);
    }
    return prices;
}

CsvFileSource::CsvFileSource(QString path, SiteClock clock, QObject* parent)
    : QObject(parent), path_(std::move(path)), clock_(std::move(clock)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kPriceFileSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        triedStamp_ = PriceFileStamp();
        refresh();
    });
}

CsvFileSource::~CsvFileSource() = default;

CsvFileSource::ReadResult CsvFileSource::readNow() const {
    ReadResult result;
    result.file = ReadPriceFile(path_, kMaxPriceFileBytes, kPriceFileSettleMs);
    if (result.file.fault.isEmpty()) {
        result.prices =
            ParseCsvPrices(result.file.bytes, clock_.now().toTimeZone(NewYorkZone()).date());
        result.file.bytes.clear();
    }
    return result;
}

QString CsvFileSource::load() {
    ReadResult result = readNow();
    // A file still being written is waited for a little, then taken as it is.
    for (int i = 0;
         i < kPriceFileStartReads && result.file.fault.isEmpty() && result.file.unsettled; ++i) {
        QThread::msleep(kPriceFileSettleMs / kPriceFileStartReads + 1);
        result = readNow();
    }
    result.file.unsettled = false;
    // The caller says why the start failed: the fault is not logged here as well.
    return accept(result, false) ? QString() : lastFault_;
}

QByteArray CsvFileSource::describe() const {
    return "csv:" + path_.toLocal8Bit();
}

const char* CsvFileSource::footNote() const {
    return kFootNote;
}

void CsvFileSource::refresh() {
    if (reading_ || settle_.isActive()) {
        return;
    }
    PriceFileStamp stamp;
    if (!StampPriceFile(path_, stamp)) {
        noteFault(QStringLiteral("it is gone"));
        loadedStamp_ = PriceFileStamp();
        return;
    }
    if (stamp == loadedStamp_ || stamp == triedStamp_) {
        return;
    }
    reading_ = true;
    // Read and parse on a worker: a slow or large file never holds up the pages.
    const QString path = path_;
    const QDate today = clock_.now().toTimeZone(NewYorkZone()).date();
    QThreadPool::globalInstance()->start([link = workers_.share(), path, today] {
        ReadResult result;
        result.file = ReadPriceFile(path, kMaxPriceFileBytes, kPriceFileSettleMs);
        if (result.file.fault.isEmpty() && !result.file.unsettled) {
            result.prices = ParseCsvPrices(result.file.bytes, today, &link->abandoned);
        }
        result.file.bytes.clear();
        link->post([link, result = std::move(result)]() mutable {
            static_cast<CsvFileSource*>(link->owner)->finishRead(std::move(result));
        });
    });
}

void CsvFileSource::finishRead(ReadResult result) {
    reading_ = false;
    if (result.file.fault.isEmpty() && result.file.unsettled) {
        // Caught mid-write: keep the last good prices and look again once it has settled.
        triedStamp_ = result.file.stamp;
        settle_.start();
        return;
    }
    if (!accept(result)) {
        triedStamp_ = result.file.stamp;
    }
}

bool CsvFileSource::accept(ReadResult& result, bool logFault) {
    QString fault = result.file.fault;
    if (fault.isEmpty() && !result.prices.error.isEmpty()) {
        fault = result.prices.error;
    }
    if (!fault.isEmpty()) {
        noteFault(fault, logFault);
        return false;
    }
    CsvPrices& read = result.prices;
    for (const QString& skipped : std::as_const(read.skipped)) {
        LogNote("price file " + path_.toLocal8Bit() + " " + skipped.toLocal8Bit() +
                "; line skipped");
    }
    if (read.skippedCount > read.skipped.size()) {
        LogNote("price file " + path_.toLocal8Bit() + ": " +
                QByteArray::number(read.skippedCount - read.skipped.size()) +
                " more bad line(s) skipped");
    }
    read.skipped.clear();
    prices_ = std::move(read);
    loadedStamp_ = result.file.stamp;
    triedStamp_ = PriceFileStamp();
    lastFault_.clear();
    return true;
}

void CsvFileSource::noteFault(const QString& fault, bool log) {
    if (fault != lastFault_) {
        if (log) {
            LogNote("cannot read the price file " + path_.toLocal8Bit() + ": " +
                    fault.toLocal8Bit() +
                    (prices_.bySymbol.isEmpty() ? QByteArray() : "; keeping the last good prices"));
        }
        lastFault_ = fault;
    }
}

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

void CsvFileSource::quotes(QuotePageKind /*kind*/, const std::vector<QByteArray>& symbols,
                           QuotesDone done) {
    refresh();
    QuoteBatch batch;
    batch.asOf = clock_.now();
    batch.sessionDate = prices_.sessionDate;
    batch.source = pageSource();
    for (const QByteArray& symbol : symbols) {
        QuoteFigures figures;
        figures.symbol = symbol;
        const auto it = prices_.bySymbol.constFind(symbol);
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
        result.series.previousCloseCents = it->previousCloseCents;
        if (it->previousCloseCents) {
            result.series.bars.push_back(
                {TradingDayDate(TradingDayIndex(day) - 1), *it->previousCloseCents, 0});
        }
        result.series.bars.push_back({day, it->lastCents, it->volume.value_or(0)});
    }
    done(std::move(result));
}

}  // namespace quotesite
