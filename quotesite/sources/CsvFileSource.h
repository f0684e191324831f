#pragma once

#include "platform/Result.h"
#include "quotesite/SiteClock.h"
#include "quotesite/sources/PriceFileCsv.h"
#include "quotesite/sources/PriceFileReader.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/WorkerLink.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

namespace quotesite {

// One read of the price file: its prices, or why there are none.
struct PriceFileRead {
    platform::Result<CsvPrices> prices = platform::Result<CsvPrices>::Fail("not read");
    PriceFileStamp stamp;  // of the file read; the default when it could not be read
    // The file changed while it was read: its bytes may be torn anywhere, so they are not used.
    bool torn = false;
    // False: a writer may have been at work (the file changed in place within the last second),
    // so a last line not yet ended is left out and every symbol the read lacks keeps its last
    // good price.
    bool whole = true;
};

// The user's own prices from a CSV file, read again whenever the file changes. Reading happens
// on a worker thread, so pages are always answered at once from the last good prices. A file
// written whole (renamed over the price file, or not changed for a second) replaces the prices;
// one that keeps changing in place is still read every time it changes, each read merged over
// the last good prices, and its page says when it was read, until it settles and is read whole.
// A file that vanishes or turns unreadable keeps the last good prices; each new fault is logged
// once. The prices of a million symbols take a few times the file's size, reload after reload.
class CsvFileSource : public QObject, public QuoteSource {
    Q_OBJECT
  public:
    CsvFileSource(QString path, SiteClock clock, QObject* parent = nullptr);
    ~CsvFileSource() override;

    // Reads the file for the first time, on the calling thread before any client is served and
    // waiting (briefly) for a writer to finish; fails, saying why, when it cannot be used.
    platform::Status load();

    QByteArray describe() const override;
    const char* footNote() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;

  private:
    // Starts a read on the worker thread when the file looks changed.
    void refresh();
    void finishRead(PriceFileRead read);
    // logFault false: the caller reports the fault itself (the first read, at start).
    bool accept(PriceFileRead& read, bool logFault = true);
    void logLineProblems(const CsvPrices& prices);
    void noteFault(const QString& fault, bool log = true);
    PageSource pageSource() const;
    // The New York date of the latest trading session that has opened, or a later day the file
    // names: a price of an earlier day shows its date.
    QDate sessionDate() const;
    bool hasPrices() const { return prices_ != nullptr && !prices_->bySymbol.isEmpty(); }

    QString path_;
    SiteClock clock_;
    // Shared with a read that merges over it; never changed once read.
    std::shared_ptr<const CsvPrices> prices_;
    PriceFileStamp loadedStamp_;
    PriceFileStamp triedStamp_;  // of the last read that failed or was torn
    bool wholeRead_ = true;      // the prices come from a read of the whole file
    QDateTime readAt_;           // when the prices were read
    bool reading_ = false;
    QTimer relook_;  // a look again while the file has not been read whole
    QString lastFault_;
    QString loggedProblems_;    // the line problems last logged, not logged again
    WorkerLink workers_{this};  // last: cut first, before anything a worker's result would use
};

}  // namespace quotesite
