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
UpstreamBody Classify(const QByteArray& body, const QList<QByteArray>& needed,
                      const QList<QByteArray>& header) {
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty()) {
        return UpstreamBody::Empty;
    }
    const QByteArray lower = trimmed.left(4096).toLower();
    if (lower.startsWith('<') || lower.contains("<html") || lower.contains("<!doctype")) {
        return UpstreamBody::Html;
    }
    bool hasAll = true;
    for (const QByteArray& name : needed) {
        hasAll = hasAll && header.contains(name);
    }
    if (hasAll) {
        return UpstreamBody::Csv;
    }
    if (lower.contains("limit")) {
        return UpstreamBody::OverLimit;
    }
    return UpstreamBody::Garbage;
}

QList<QByteArray> HeaderOf(const QByteArray& body) {
    const QByteArray start = body.left(kHeaderScanBytes);
    QByteArray first;
    LineReader(start).next(first);
    QList<QByteArray> names = SplitCsvLine(first);
    for (QByteArray& name : names) {
        name = FoldedName(name);
    }
    return names;
}

QByteArray FieldAt(const QList<QByteArray>& fields, qsizetype index) {
    return index >= 0 && index < fields.size() ? fields[index] : QByteArray();
}

bool IsNoData(const QByteArray& field) {
    return field.toLower() == kNoData;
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
    const QList<QByteArray> header = HeaderOf(body);
    result.kind = Classify(body, {"close"}, header);
    if (result.kind != UpstreamBody::Csv) {
        return result;
    }
    const qsizetype symbolAt = header.indexOf("symbol");
    const qsizetype dateAt = header.indexOf("date");
    const qsizetype timeAt = header.indexOf("time");
    const qsizetype closeAt = header.indexOf("close");
    const qsizetype prevAt = header.indexOf("prev");
    const qsizetype volumeAt = header.indexOf("volume");
    LineReader lines(body);
    QByteArray line;
    lines.next(line);  // the header
    while (lines.next(line)) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QList<QByteArray> fields = SplitCsvLine(line);
        StooqRow row;
        row.symbol = FieldAt(fields, symbolAt).toLower();
        const QByteArray close = FieldAt(fields, closeAt);
        if (IsNoData(close)) {
            result.rows.push_back(std::move(row));
            continue;
        }
        const std::optional<double> closePrice = ParseDecimal(close);
        const std::optional<qint64> closeCents =
            closePrice ? CentsOf(*closePrice) : std::optional<qint64>();
        if (!closeCents) {
            ++result.badRows;
            continue;
        }
        row.known = true;
        row.closeCents = *closeCents;
        if (const std::optional<double> prev = ParseDecimal(FieldAt(fields, prevAt))) {
            row.previousCloseCents = CentsOf(*prev);
        }
        row.volume = ParseCount(FieldAt(fields, volumeAt));
        const QDate date =
            QDate::fromString(QString::fromLatin1(FieldAt(fields, dateAt)), Qt::ISODate);
        if (date.isValid()) {
            QTime time =
                QTime::fromString(QString::fromLatin1(FieldAt(fields, timeAt)), Qt::ISODate);
            // A date alone gives the day of the trade, not its time.
            row.timeKnown = time.isValid();
            row.tradeTime = QDateTime(date, time.isValid() ? time : QTime(12, 0), SourceZone());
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
    const QList<QByteArray> header = HeaderOf(body);
    result.kind = Classify(body, {"date", "close"}, header);
    if (result.kind != UpstreamBody::Csv) {
        return result;
    }
    const qsizetype dateAt = header.indexOf("date");
    const qsizetype closeAt = header.indexOf("close");
    const qsizetype volumeAt = header.indexOf("volume");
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
        const QDate date =
            QDate::fromString(QString::fromLatin1(FieldAt(fields, dateAt)), Qt::ISODate);
        const std::optional<double> close = ParseDecimal(FieldAt(fields, closeAt));
        const std::optional<qint64> cents = close ? CentsOf(*close) : std::optional<qint64>();
        if (!date.isValid() || !cents || date.year() < kMinHistoryYear ||
            (today.isValid() && date > today)) {
            continue;
        }
        result.bars.push_back({date, *cents, ParseCount(FieldAt(fields, volumeAt)).value_or(0)});
    }
    // One bar per day: a date given again (however often) adds nothing to the chart.
    std::stable_sort(result.bars.begin(), result.bars.end(),
                     [](const ChartBar& a, const ChartBar& b) { return a.date < b.date; });
    result.bars.erase(
        std::unique(result.bars.begin(), result.bars.end(),
                    [](const ChartBar& a, const ChartBar& b) { return a.date == b.date; }),
        result.bars.end());
    if (!result.bars.empty()) {
        const QDate from = result.bars.back().date.addYears(-1);
        result.bars.erase(result.bars.begin(),
                          std::find_if(result.bars.begin(), result.bars.end(),
                                       [&from](const ChartBar& bar) { return bar.date > from; }));
    } else if (rows) {
        result.kind = UpstreamBody::Garbage;
    }
    return result;
}

}  // namespace quotesite
