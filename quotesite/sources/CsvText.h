#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <optional>

// Small readers for comma-separated text from outside: fields, numbers and header names.
namespace quotesite {

// The fields of one line: split at commas, double-quoted fields may hold commas ("" is a quote),
// blanks around a field dropped. A trailing carriage return is ignored.
QList<QByteArray> SplitCsvLine(const QByteArray& line);

// The lines of a text one at a time, ending at LF, CRLF or a lone CR, without copying the text.
class LineReader {
  public:
    // From the byte at `from` (past a byte-order mark, say).
    explicit LineReader(const QByteArray& text, qsizetype from = 0) : text_(text), at_(from) {}
    // The next line (without its end), false after the last.
    bool next(QByteArray& line);
    // Whether the line next() gave last was followed by a line end.
    bool ended() const { return ended_; }

  private:
    const QByteArray& text_;
    qsizetype at_ = 0;
    bool ended_ = false;
};

// A header name folded for comparison: lower case, without blanks, '_', '-' and '.'.
QByteArray FoldedName(const QByteArray& name);

// The folded column names of a header line, so that each reader finds its columns however the
// writer spelled them.
class CsvHeader {
  public:
    CsvHeader() = default;
    explicit CsvHeader(const QByteArray& line);
    // Where the first of these folded names stands; -1 when none does.
    qsizetype find(std::initializer_list<const char*> names) const;
    bool has(const char* name) const { return find({name}) >= 0; }
    qsizetype size() const { return names_.size(); }

  private:
    QList<QByteArray> names_;
};

// The field at a column found in the header; empty for a missing column or a short line.
QByteArray FieldAt(const QList<QByteArray>& fields, qsizetype column);

// A price or other decimal; thousands commas and a leading '$' allowed. Nothing for empty,
// "N/D", "N/A" or anything that is not a finite number.
std::optional<double> ParseDecimal(const QByteArray& field);

// Cents of a price, rounded; nothing when out of a sane range.
std::optional<qint64> CentsOf(double price);

// A whole number such as a volume (commas allowed; a decimal part is dropped).
std::optional<qint64> ParseCount(const QByteArray& field);

}  // namespace quotesite
