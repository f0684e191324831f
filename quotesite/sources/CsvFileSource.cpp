#include "quotesite/sources/CsvFileSource.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/SiteLog.h"
#include "quotesite/sources/Market.h"

#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QThreadPool>

namespace quotesite {

namespace {

constexpr char kPriceFileFootNote[] =
    "Prices come from the price file this site was started with; times are New York time (ET), "
    "and a price from an earlier day shows its date (month/day). Figures the file does not "
    "give are shown as not available.";

QDate NewYorkDay(const SiteClock& clock) {
    return clock.now().toTimeZone(NewYorkZone()).date();
}

// Reads the file and its prices. A file changed in place within the settle time may be caught
// mid-write: its read lacks a last line not yet ended and keeps older's prices for the symbols
// it lacks. A file renamed over the price file (another file than the one read before) is whole
// once its bytes end a line.
PriceFileRead ReadPrices(const QString& path, const QDate& today,
                         const std::shared_ptr<const CsvPrices>& older,
                         const PriceFileStamp& olderStamp,
                         const std::atomic<bool>* stop = nullptr) {
    PriceFileRead read;
    platform::Result<PriceFileBytes> file =
        ReadPriceFile(path, kMaxPriceFileBytes, kPriceFileSettleMs);
    if (!file) {
        read.prices = platform::Result<CsvPrices>::Fail(file.error());
        return read;
    }
    const PriceFileBytes& bytes = file.value();
    read.stamp = bytes.stamp;
    if (bytes.changedWhileRead) {
        read.torn = true;
        return read;
    }
    const bool anotherFile =
        bytes.stamp.inode != olderStamp.inode || bytes.stamp.device != olderStamp.device;
    const bool endsALine = bytes.bytes.endsWith('\n') || bytes.bytes.endsWith('\r');
    read.whole = !bytes.changedLately || (anotherFile && endsALine);
    read.prices = ParseCsvPrices(bytes.bytes, today, stop,
                                 read.whole ? PriceLines::All : PriceLines::EndedOnly);
    if (!read.whole && !read.prices) {
        // Caught just after the writer emptied it (no header yet): not a fault of the file.
        read.torn = true;
        return read;
    }
    if (!read.whole && read.prices && older != nullptr) {
        CsvPrices& prices = read.prices.value();
        prices.bySymbol.keepFrom(older->bySymbol);
        if (const std::optional<qint64> latest = prices.bySymbol.latestTradeMs()) {
            prices.sessionDate = QDateTime::fromMSecsSinceEpoch(*latest, NewYorkZone()).date();
        }
    }
    return read;
}

// "4:02:13pm ET"
QByteArray ReadTime(const QDateTime& at) {
    return QLocale::c()
               .toString(at.toTimeZone(NewYorkZone()).time(), QStringLiteral("h:mm:ssap"))
               .toLatin1()
               .toLower() +
           " ET";
}

}  // namespace

CsvFileSource::CsvFileSource(QString path, SiteClock clock, QObject* parent)
    : QObject(parent), path_(std::move(path)), clock_(std::move(clock)) {
    relook_.setSingleShot(true);
    relook_.setInterval(kPriceFileRelookMs);
    connect(&relook_, &QTimer::timeout, this, [this] {
        triedStamp_ = PriceFileStamp();
        refresh();
        if (!wholeRead_ && !reading_ && !relook_.isActive()) {
            relook_.start();
        }
    });
}

CsvFileSource::~CsvFileSource() = default;

platform::Status CsvFileSource::load() {
    PriceFileRead read = ReadPrices(path_, NewYorkDay(clock_), nullptr, {});
    // A file still being written is waited for a little, then taken as it is.
    for (int i = 0; i < kPriceFileStartReads && (read.torn || !read.whole); ++i) {
        QThread::msleep(kPriceFileSettleMs / kPriceFileStartReads + 1);
        read = ReadPrices(path_, NewYorkDay(clock_), nullptr, {});
    }
    if (read.torn) {
        read.prices = platform::Result<CsvPrices>::Fail("it changes while it is read");
    }
    // The caller says why the start failed: the fault is not logged here as well.
    if (!accept(read, false)) {
        return platform::Status::Fail(lastFault_.toStdString());
    }
    if (!wholeRead_) {
        relook_.start();
    }
    return platform::Succeeded();
}

QByteArray CsvFileSource::describe() const {
    return "csv:" + path_.toLocal8Bit();
}

const char* CsvFileSource::footNote() const {
    return kPriceFileFootNote;
}

void CsvFileSource::refresh() {
    if (reading_) {
        return;
    }
    const platform::Result<PriceFileStamp> stamp = StampPriceFile(path_);
    if (!stamp) {
        noteFault(QStringLiteral("it is gone"));
        loadedStamp_ = PriceFileStamp();
        return;
    }
    // The same file read whole, or one whose last read failed or was torn: nothing new. A file
    // read while it was being written is read again, whole, once it has settled.
    const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - stamp.value().modifiedNs / 1000000;
    const bool settledSince = !wholeRead_ && ageMs >= kPriceFileSettleMs;
    if ((stamp.value() == loadedStamp_ && !settledSince) || stamp.value() == triedStamp_) {
        return;
    }
    reading_ = true;
    // Read and parse on a worker: a slow or large file never holds up the pages.
    QThreadPool::globalInstance()->start([link = workers_.share(), path = path_,
                                          today = NewYorkDay(clock_), older = prices_,
                                          olderStamp = loadedStamp_] {
        PriceFileRead read = ReadPrices(path, today, older, olderStamp, &link->abandoned);
        link->post([link, read = std::move(read)]() mutable {
            static_cast<CsvFileSource*>(link->owner)->finishRead(std::move(read));
        });
    });
}

void CsvFileSource::finishRead(PriceFileRead read) {
    reading_ = false;
    if (read.torn) {
        // Caught mid-write: keep the last good prices and look again in a moment.
        triedStamp_ = read.stamp;
        relook_.start();
        return;
    }
    if (!accept(read)) {
        triedStamp_ = read.stamp;
    }
    if (!wholeRead_ && !relook_.isActive()) {
        relook_.start();
    }
}

bool CsvFileSource::accept(PriceFileRead& read, bool logFault) {
    if (!read.prices) {
        noteFault(QString::fromStdString(read.prices.error()), logFault);
        return false;
    }
    if (read.whole) {
        logLineProblems(read.prices.value());
    }
    if (wholeRead_ && !read.whole) {
        LogNote(
            "price file " + path_.toLocal8Bit() +
                " is being rewritten in place: it is read each time it changes, and a line "
                "caught mid-write keeps its last good price (write a new file and rename it over "
                "the price file instead)",
            "price file rewritten");
    }
    // The table read goes in whole; the old one goes in a few large blocks.
    prices_ = std::make_shared<const CsvPrices>(std::move(read.prices.value()));
    loadedStamp_ = read.stamp;
    triedStamp_ = PriceFileStamp();
    wholeRead_ = read.whole;
    readAt_ = QDateTime::currentDateTimeUtc();  // the real time, whatever the site's clock
    lastFault_.clear();
    return true;
}

// The first few bad lines one log line each, then one line for the rest; and one line for the
// lines that named a symbol again. A file read again with the same problems says them once.
void CsvFileSource::logLineProblems(const CsvPrices& prices) {
    const QString problems = prices.skipped.join(QLatin1Char('\n')) + QLatin1Char('\n') +
                             QString::number(prices.skippedCount) + QLatin1Char(' ') +
                             prices.repeated.join(QLatin1Char(',')) +
                             QString::number(prices.repeatedCount);
    if (problems == loggedProblems_) {
        return;
    }
    loggedProblems_ = problems;
    const QByteArray file = "price file " + path_.toLocal8Bit();
    for (const QString& skipped : prices.skipped) {
        LogNote(file + " " + skipped.toLocal8Bit() + "; line skipped", "price file lines");
    }
    if (prices.skippedCount > prices.skipped.size()) {
        LogNote(file + ": " + QByteArray::number(prices.skippedCount - prices.skipped.size()) +
                    " more bad line(s) skipped",
                "price file lines");
    }
    if (prices.repeatedCount > 0) {
        LogNote(file + ": " + QByteArray::number(prices.repeatedCount) +
                    " line(s) name a symbol an earlier line named and are ignored: " +
                    prices.repeated.join(QStringLiteral(", ")).toLocal8Bit() +
                    (prices.repeatedCount > prices.repeated.size() ? ", ..." : ""),
                "price file lines");
    }
}

void CsvFileSource::noteFault(const QString& fault, bool log) {
    if (fault != lastFault_) {
        if (log) {
            LogNote("cannot read the price file " + path_.toLocal8Bit() + ": " +
                    fault.toLocal8Bit() +
                    (hasPrices() ? "; keeping the last good prices, read at " + ReadTime(readAt_)
                                 : QByteArray()));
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
            (hasPrices() ? "; the last good prices, read at " + ReadTime(readAt_) + ", are kept"
                         : QByteArray());
    } else if (!wholeRead_) {
        source.trouble = source.name + " is being rewritten: prices as read at " +
                         ReadTime(readAt_) + ", a line caught mid-write keeps its last good price";
    }
    if (prices_ != nullptr) {
        source.skippedLines = prices_->skippedCount;
        source.skippedWhy = prices_->skipped.join(QStringLiteral("; ")).toUtf8();
    }
    return source;
}

QDate CsvFileSource::sessionDate() const {
    const QDate opened = TradingDayDate(LocateSession(clock_.now()).sessionDay);
    const QDate named = prices_ != nullptr ? prices_->sessionDate : QDate();
    return named.isValid() && named > opened ? named : opened;
}

void CsvFileSource::quotes(QuotePageKind /*kind*/, const std::vector<QByteArray>& symbols,
                           QuotesDone done) {
    refresh();
    QuoteBatch batch;
    batch.asOf = clock_.now();
    batch.sessionDate = sessionDate();
    batch.source = pageSource();
    for (const QByteArray& symbol : symbols) {
        QuoteFigures figures =
            prices_ != nullptr ? prices_->bySymbol.value(symbol) : QuoteFigures();
        figures.symbol = symbol;
        batch.quotes.push_back(std::move(figures));
    }
    done(std::move(batch));
}

void CsvFileSource::chart(const QByteArray& symbol, ChartDone done) {
    refresh();
    ChartResult result;
    result.series.symbol = symbol;
    result.series.source = pageSource();
    if (const std::optional<QuoteFigures> figures =
            prices_ != nullptr ? prices_->bySymbol.find(symbol) : std::nullopt) {
        // The file holds one day: its previous close and its price.
        const QDate day = figures->tradeTime.isValid()
                              ? figures->tradeTime.toTimeZone(NewYorkZone()).date()
                              : NewYorkDay(clock_);
        result.series.known = true;
        result.series.name = figures->name.isEmpty() ? symbol : figures->name;
        result.series.previousCloseCents = figures->previousCloseCents;
        if (figures->previousCloseCents) {
            result.series.bars.push_back(
                {TradingDayDate(TradingDayIndex(day) - 1), *figures->previousCloseCents, 0});
        }
        result.series.bars.push_back({day, figures->lastCents, figures->volume.value_or(0)});
    }
    done(std::move(result));
}

}  // namespace quotesite
