#include "quotesite/sources/CsvFileSource.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/SiteLog.h"
#include "quotesite/sources/Market.h"

#include <QFileInfo>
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

// Reads the file and, once it has settled (or when parseUnsettled), its prices.
PriceFileRead ReadPrices(const QString& path, const QDate& today, bool parseUnsettled,
                         const std::atomic<bool>* stop = nullptr) {
    PriceFileRead read;
    platform::Result<PriceFileBytes> file =
        ReadPriceFile(path, kMaxPriceFileBytes, kPriceFileSettleMs);
    if (!file) {
        read.prices = platform::Result<CsvPrices>::Fail(file.error());
        return read;
    }
    read.stamp = file.value().stamp;
    read.unsettled = file.value().unsettled;
    if (parseUnsettled || !read.unsettled) {
        read.prices = ParseCsvPrices(file.value().bytes, today, stop);
    }
    return read;
}

}  // namespace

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

platform::Status CsvFileSource::load() {
    PriceFileRead read = ReadPrices(path_, NewYorkDay(clock_), true);
    // A file still being written is waited for a little, then taken as it is.
    for (int i = 0; i < kPriceFileStartReads && read.unsettled; ++i) {
        QThread::msleep(kPriceFileSettleMs / kPriceFileStartReads + 1);
        read = ReadPrices(path_, NewYorkDay(clock_), true);
    }
    read.unsettled = false;
    // The caller says why the start failed: the fault is not logged here as well.
    return accept(read, false) ? platform::Succeeded()
                               : platform::Status::Fail(lastFault_.toStdString());
}

QByteArray CsvFileSource::describe() const {
    return "csv:" + path_.toLocal8Bit();
}

const char* CsvFileSource::footNote() const {
    return kPriceFileFootNote;
}

void CsvFileSource::refresh() {
    if (reading_ || settle_.isActive()) {
        return;
    }
    const platform::Result<PriceFileStamp> stamp = StampPriceFile(path_);
    if (!stamp) {
        noteFault(QStringLiteral("it is gone"));
        loadedStamp_ = PriceFileStamp();
        return;
    }
    if (stamp.value() == loadedStamp_ || stamp.value() == triedStamp_) {
        return;
    }
    reading_ = true;
    // Read and parse on a worker: a slow or large file never holds up the pages.
    QThreadPool::globalInstance()->start(
        [link = workers_.share(), path = path_, today = NewYorkDay(clock_)] {
            PriceFileRead read = ReadPrices(path, today, false, &link->abandoned);
            link->post([link, read = std::move(read)]() mutable {
                static_cast<CsvFileSource*>(link->owner)->finishRead(std::move(read));
            });
        });
}

void CsvFileSource::finishRead(PriceFileRead read) {
    reading_ = false;
    if (read.unsettled) {
        // Caught mid-write: keep the last good prices and look again once it has settled.
        triedStamp_ = read.stamp;
        settle_.start();
        return;
    }
    if (!accept(read)) {
        triedStamp_ = read.stamp;
    }
}

bool CsvFileSource::accept(PriceFileRead& read, bool logFault) {
    if (!read.prices) {
        noteFault(QString::fromStdString(read.prices.error()), logFault);
        return false;
    }
    logLineProblems(read.prices.value());
    prices_ = std::move(read.prices.value());
    loadedStamp_ = read.stamp;
    triedStamp_ = PriceFileStamp();
    lastFault_.clear();
    return true;
}

// The first few bad lines one log line each, then one line for the rest; and one line for the
// lines that named a symbol again.
void CsvFileSource::logLineProblems(const CsvPrices& prices) const {
    const QByteArray file = "price file " + path_.toLocal8Bit();
    for (const QString& skipped : prices.skipped) {
        LogNote(file + " " + skipped.toLocal8Bit() + "; line skipped");
    }
    if (prices.skippedCount > prices.skipped.size()) {
        LogNote(file + ": " + QByteArray::number(prices.skippedCount - prices.skipped.size()) +
                " more bad line(s) skipped");
    }
    if (prices.repeatedCount > 0) {
        LogNote(file + ": " + QByteArray::number(prices.repeatedCount) +
                " line(s) name a symbol an earlier line named and are ignored: " +
                prices.repeated.join(QStringLiteral(", ")).toLocal8Bit() +
                (prices.repeatedCount > prices.repeated.size() ? ", ..." : ""));
    }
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
        const auto it = prices_.bySymbol.constFind(symbol);
        QuoteFigures figures = it != prices_.bySymbol.constEnd() ? *it : QuoteFigures();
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
    const auto it = prices_.bySymbol.constFind(symbol);
    if (it != prices_.bySymbol.constEnd()) {
        // The file holds one day: its previous close and its price.
        const QDate day = it->tradeTime.isValid() ? it->tradeTime.toTimeZone(NewYorkZone()).date()
                                                  : NewYorkDay(clock_);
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
