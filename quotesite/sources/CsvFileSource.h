#pragma once

#include "quotesite/SiteClock.h"
#include "quotesite/sources/PriceFileReader.h"
#include "quotesite/sources/QuoteSource.h"
#include "quotesite/sources/WorkerLink.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

namespace quotesite {

// One symbol's prices as the user's file gives them.
struct CsvPrice {
    QByteArray name;
    qint64 lastCents = 0;
    std::optional<qint64> previousCloseCents;  // empty: the file gives none
    std::optional<qint64> volume;
    QDateTime tradeTime;  // invalid: no time given
    bool timeKnown = false;
    std::optional<qint64> bidCents;
    std::optional<qint64> askCents;
};

struct CsvPrices {
    QHash<QByteArray, CsvPrice> bySymbol;  // upper-case symbol
    QDate sessionDate;                     // New York day of the newest trade time given
    QString error;                         // the file as a whole is unusable
    QStringList skipped;                   // "line N: why", for the first few bad lines
    qint64 skippedCount = 0;               // every bad line
};

// Reads the user's price file: a header naming at least symbol and price (optional: previous
// close, time, volume, bid, ask, name), in any order; an empty field is a figure not given. Times
// are New York time: "16:00", "4:00pm", a date "2026-12-15", or both; a time alone is of `today`.
// stop, when given, is checked now and then: once set, the reading ends early (with what it has).
CsvPrices ParseCsvPrices(const QByteArray& text, const QDate& today,
                         const std::atomic<bool>* stop = nullptr);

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
    // waiting (briefly) for a writer to finish; the error when it cannot be used.
    QString load();

    QByteArray describe() const override;
    const char* footNote() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;

  private:
    struct ReadResult {
        PriceFileBytes file;
        CsvPrices prices;
    };

    // Starts a read on the worker thread when the file looks changed.
    void refresh();
    void finishRead(ReadResult result);
    // logFault false: the caller reports the fault itself (the first read, at start).
    bool accept(ReadResult& result, bool logFault = true);
    void noteFault(const QString& fault, bool log = true);
    ReadResult readNow() const;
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
