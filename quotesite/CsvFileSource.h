#pragma once

#include "quotesite/QuoteSource.h"
#include "quotesite/SiteClock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace quotesite {

// One symbol's prices as the user's file gives them.
struct CsvPrice {
    QByteArray name;
    qint64 lastCents = 0;
    qint64 previousCloseCents = 0;
    qint64 volume = 0;
    QDateTime tradeTime;  // invalid: no time given
    bool timeKnown = false;
    std::optional<qint64> bidCents;
    std::optional<qint64> askCents;
};

struct CsvPrices {
    QHash<QByteArray, CsvPrice> bySymbol;  // upper-case symbol
    QString error;                         // the file as a whole is unusable
    QStringList skipped;                   // "line N: why", one per bad line
};

// Reads the user's price file: a header naming at least symbol, price and previous close
// (optional: time, volume, bid, ask, name), in any order. Times are New York time: "16:00",
// "4:00pm", a date "2026-12-15", or both; a time alone is of `today`.
CsvPrices ParseCsvPrices(const QByteArray& text, const QDate& today);

// The user's own prices from a CSV file, read again whenever the file changes. A file that
// vanishes or turns unreadable keeps the last good prices; each new fault is logged once.
class CsvFileSource : public QuoteSource {
  public:
    CsvFileSource(QString path, SiteClock clock);

    // Reads the file for the first time; the error when it cannot be used.
    QString load();

    QByteArray describe() const override;
    const char* footNote() const override;
    void quotes(QuotePageKind kind, const std::vector<QByteArray>& symbols,
                QuotesDone done) override;
    void chart(const QByteArray& symbol, ChartDone done) override;

  private:
    void refresh();
    PageSource pageSource() const;

    QString path_;
    SiteClock clock_;
    CsvPrices prices_;
    QDateTime loadedModified_;
    qint64 loadedSize_ = -1;
    QString lastFault_;
};

}  // namespace quotesite
