#pragma once

#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace quotesite {

// The prices of a price file in little memory: one 32-byte record a symbol, sorted by symbol
// for the look-up, and the figures a line may give beside its price (previous close, volume,
// bid, ask, time, name, currency) in a second table only for the lines that give any. A million
// symbols take a few times the file's own size, and letting a table go frees a few large blocks at
// once. Once read, a table is never changed: a reader on a worker thread may share it.
class PriceTable {
  public:
    // The longest symbol a price file may name.
    static constexpr int kMaxSymbolChars = 10;

    // The lines that named a symbol an earlier line named: how many, and the first few.
    struct Repeats {
        qint64 count = 0;
        std::vector<std::pair<qsizetype, QByteArray>> first;  // (line, symbol), in file order
    };

    // Room for this many lines.
    void reserve(qsizetype lines);
    // Adds a line's figures; the symbol is upper case and at most kMaxSymbolChars long.
    void add(const QuoteFigures& figures, qsizetype line);
    // Sorts by symbol and keeps each symbol's first line, once every line is added.
    Repeats finish(int namedRepeats);
    // Adds each symbol of older that this table lacks, with its figures (a read caught
    // mid-write keeps the last good prices of the lines it could not see whole).
    void keepFrom(const PriceTable& older);

    std::optional<QuoteFigures> find(const QByteArray& symbol) const;
    bool contains(const QByteArray& symbol) const { return find(symbol).has_value(); }
    // The symbol's figures, or the default figures when the table lacks it.
    QuoteFigures value(const QByteArray& symbol) const;
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    // Every symbol, sorted.
    QList<QByteArray> symbols() const;
    // The memory the table holds.
    qint64 bytes() const;
    // The latest trade time a kept line gives, in milliseconds since the epoch; empty when none
    // gives one.
    std::optional<qint64> latestTradeMs() const { return latestTradeMs_; }

  private:
    struct Entry {
        std::array<char, kMaxSymbolChars> symbol{};  // padded with zero bytes
        quint8 length = 0;
        quint8 given = 0;  // which of Extra's figures the line gave (bits of Given)
        quint32 line = 0;
        qint32 extra = -1;  // into extras_; -1: the line gave its price alone
        qint64 lastCents = 0;
    };
    struct Extra {
        qint64 previousCloseCents = 0;
        qint64 volume = 0;
        qint64 bidCents = 0;
        qint64 askCents = 0;
        qint64 tradeMs = 0;  // since the epoch
        quint32 nameAt = 0;  // in names_
        quint32 nameLength = 0;
        std::array<char, 3> currency{};  // "USD", "GBp"
    };
    static bool Before(const Entry& a, const Entry& b);
    static bool Same(const Entry& a, const Entry& b);
    // A copy of one of older's entries, its figures copied into this table.
    Entry adopt(const PriceTable& older, const Entry& entry);
    QuoteFigures figuresOf(const Entry& entry) const;

    void noteTradeTime(const Entry& entry);

    std::vector<Entry> entries_;
    std::vector<Extra> extras_;
    QByteArray names_;
    std::optional<qint64> latestTradeMs_;
};

}  // namespace quotesite
