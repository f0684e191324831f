#include "quotesite/sources/StooqCsv.h"

#include "quotesite/SiteConstants.h"
#include "quotesite/sources/CsvText.h"

#include <QTimeZone>

#include <algorithm>

namespace quotesite {

namespace {

constexpr char kNoData[] = "n/d";

const QTimeZone& SourceZone() {
    static const QTimeZone zone("Europe/Warsaw");
    return zone;
}

// What kind of answer a body is, from its look alone; Csv when it starts with a header line
// that names every needed column.
UpstreamBody Classify(const QByteArray& body, std::initializer_list<const char*> needed,
                      const CsvHeader& header) {
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty()) {
        return UpstreamBody::Empty;
    }
    const QByteArray lower = trimmed.left(4096).toLower();
    if (lower.startsWith('<') || lower.contains("<html") || lower.contains("<!doctype")) {
        return UpstreamBody::Html;
    }
    if (std::all_of(needed.begin(), needed.end(),
                    [&header](const char* name) { return header.has(name); })) {
        return UpstreamBody::Csv;
    }
    if (lower.contains("limit")) {
        return UpstreamBody::OverLimit;
    }
    return UpstreamBody::Garbage;
}

CsvHeader HeaderOf(const QByteArray& body) {
    QByteArray first;
    LineReader(body.left(kHeaderScanBytes)).next(first);
    return CsvHeader(first);
}

bool IsNoData(const QByteArray& field) {
    return field.toLower() == kNoData;
}

QDate DateOf(const QByteArray& field) {
    return QDate::fromString(QString::fromLatin1(field), Qt::ISODate);
}

struct QuoteColumns {
    qsizetype symbol, date, time, close, prev, volume;

    explicit QuoteColumns(const CsvHeader& header)
        : symbol(header.find({"symbol"})),
          date(header.find({"date"})),
          time(header.find({"time"})),
          close(header.find({"close"})),
          prev(header.find({"prev"})),
          volume(header.find({"volume"})) {}
};

// The figures of a row whose close is a price; false when the close is not one.
bool ReadQuoteFigures(const QList<QByteArray>& fields, const QuoteColumns& columns, StooqRow& row) {
    const std::optional<double> close = ParseDecimal(FieldAt(fields, columns.close));
    const std::optional<qint64> closeCents = close ? CentsOf(*close) : std::nullopt;
    if (!closeCents) {
        return false;
    }
    row.known = true;
    row.closeCents = *closeCents;
    if (const std::optional<double> prev = ParseDecimal(FieldAt(fields, columns.prev))) {
        row.previousCloseCents = CentsOf(*prev);
    }
    row.volume = ParseCount(FieldAt(fields, columns.volume));
    const QDate date = DateOf(FieldAt(fields, columns.date));
    if (date.isValid()) {
        const QTime time =
            QTime::fromString(QString::fromLatin1(FieldAt(fields, columns.time)), Qt::ISODate);
        // A date alone gives the day of the trade, not its time.
        row.timeKnown = time.isValid();
        row.tradeTime = QDateTime(date, time.isValid() ? time : QTime(12, 0), SourceZone());
    }
    return true;
}

// Sorted by date, one bar per date (the first given), and only the year before the newest.
void KeepOneYearOfDays(std::vector<ChartBar>& bars) {
    std::stable_sort(bars.begin(), bars.end(),
                     [](const ChartBar& a, const ChartBar& b) { return a.date < b.date; });
    bars.erase(std::unique(bars.begin(), bars.end(),
                           [](const ChartBar& a, const ChartBar& b) { return a.date == b.date; }),
               bars.end());
    if (!bars.empty()) {
        const QDate from = bars.back().date.addYears(-1);
        bars.erase(bars.begin(),
                   std::find_if(bars.begin(), bars.end(),
                                [&from](const ChartBar& bar) { return bar.date > from; }));
    }
}

}  // namespace

const char* DescribeBody(UpstreamBody kind) {
    switch (kind) {
        case UpstreamBody::Csv:
            return "CSV";
        case UpstreamBody::Empty:
            return "an empty answer";
        case UpstreamBody::Html:
            return "an HTML page instead of CSV";
        case UpstreamBody::OverLimit:
            return "that its daily request limit is used up";
        case UpstreamBody::Garbage:
            return "something that is not quote CSV";
    }
    return "?";
}

StooqQuotes ParseStooqQuotes(const QByteArray& body) {
    StooqQuotes result;
    const CsvHeader header = HeaderOf(body);
    result.kind = Classify(body, {"close"}, header);
    if (result.kind != UpstreamBody::Csv) {
        return result;
    }
    const QuoteColumns columns(header);
    LineReader lines(body);
    QByteArray line;
    lines.next(line);  // the header
    while (lines.next(line)) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QList<QByteArray> fields = SplitCsvLine(line);
        StooqRow row;
        row.symbol = FieldAt(fields, columns.symbol).toLower();
        // A row of "N/D" is a symbol the source does not know: kept, as not known.
        if (!IsNoData(FieldAt(fields, columns.close)) && !ReadQuoteFigures(fields, columns, row)) {
            ++result.badRows;
            continue;
        }
        result.rows.push_back(std::move(row));
    }
    if (result.rows.empty() && result.badRows > 0) {
        result.kind = UpstreamBody::Garbage;
    }
    return result;
}

StooqHistory ParseStooqHistory(const QByteArray& body, const QDate& today,
                               const std::atomic<bool>* stop) {
    StooqHistory result;
    if (body.trimmed().toLower() == "no data") {
        result.kind = UpstreamBody::Csv;
        result.noData = true;
        return result;
    }
    const CsvHeader header = HeaderOf(body);
    result.kind = Classify(body, {"date", "close"}, header);
    if (result.kind != UpstreamBody::Csv) {
        return result;
    }
    const qsizetype dateAt = header.find({"date"});
    const qsizetype closeAt = header.find({"close"});
    const qsizetype volumeAt = header.find({"volume"});
    LineReader lines(body);
    QByteArray line;
    lines.next(line);  // the header
    bool rows = false;
    qint64 count = 0;
    while (lines.next(line)) {
        if (stop != nullptr && ++count % kStopCheckLines == 0 && *stop) {
            break;
        }
        rows = true;
        const QList<QByteArray> fields = SplitCsvLine(line);
        const QDate date = DateOf(FieldAt(fields, dateAt));
        const std::optional<double> close = ParseDecimal(FieldAt(fields, closeAt));
        const std::optional<qint64> cents = close ? CentsOf(*close) : std::nullopt;
        if (!date.isValid() || !cents || date.year() < kMinHistoryYear ||
            (today.isValid() && date > today)) {
            continue;
        }
        result.bars.push_back({date, *cents, ParseCount(FieldAt(fields, volumeAt)).value_or(0)});
    }
    KeepOneYearOfDays(result.bars);
    if (result.bars.empty() && rows) {
        result.kind = UpstreamBody::Garbage;
    }
    return result;
}

}  // namespace quotesite
