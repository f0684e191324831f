#pragma once

#include "platform/Result.h"
#include "quotesite/SiteClock.h"
#include "quotesite/sources/PriceFileCsv.h"
#include "quotesite/sources/PriceFileReader.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/WorkerLink.h"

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
    // A writer may still be at work (see PriceFileBytes): a read on the worker then leaves the
    // prices unread.
    bool unsettled = false;
};

// The user's own prices from a CSV file, read again whenever the file changes. Reading happens
// on a worker thread, so pages are always answered at once from the last good prices; a file
// caught mid-write (changed while read, or very recently) is read again once it has settled. A
// file that vanishes or turns unreadable keeps the last good prices; each new fault is logged
// once.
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
    void logLineProblems(const CsvPrices& prices) const;
    void noteFault(const QString& fault, bool log = true);
    PageSource pageSource() const;

    QString path_;
    SiteClock clock_;
    CsvPrices prices_;
    PriceFileStamp loadedStamp_;
    PriceFileStamp triedStamp_;  // of the last read that failed or was unsettled
    bool reading_ = false;
    QTimer settle_;  // a read again once an unsettled file has had time to settle
    QString lastFault_;
    WorkerLink workers_{this};  // last: cut first, before anything a worker's result would use
};

}  // namespace quotesite
