#include "quotesite/sources/PriceFileCsv.h"

#include "quotesite/SiteClock.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/CsvText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <optional>

namespace quotesite {

namespace {

constexpr qsizetype kMaxSymbolChars = PriceTable::kMaxSymbolChars;
// What spreadsheets put before the text of a "CSV UTF-8" file; and the two UTF-16 ones.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16LittleMark[] = "\xFF\xFE";
constexpr char kUtf16BigMark[] = "\xFE\xFF";

// Where each figure stands, under the names writers commonly give its column.
struct PriceColumns {
    qsizetype symbol, price, previous, time, volume, bid, ask, name, currency;

    explicit PriceColumns(const CsvHeader& header)
        : symbol(header.find({"symbol", "ticker", "sym"})),
          price(header.find({"price", "last", "lastprice", "close", "lasttrade"})),
          previous(header.find(
              {"previousclose", "prevclose", "prev", "previous", "priorclose", "prevclosing"})),
          time(header.find({"time", "datetime", "date", "lasttime", "tradetime"})),
          volume(header.find({"volume", "vol"})),
          bid(header.find({"bid"})),
          ask(header.find({"ask", "offer"})),
          name(header.find({"name", "company", "description"})),
          currency(header.find({"currency", "ccy", "cur"})) {}
};

constexpr qsizetype kCurrencyChars = 3;
// The minor units a price may be in, a hundredth of their major unit: their spelling is all
// that tells pence (GBp) from pounds (GBP).
constexpr const char* kMinorUnits[] = {"GBp", "GBX", "ZAc", "ILA"};

// A line's currency: a minor unit as spelled, or an ISO code in upper or lower case ("usd"). A
// code of mixed case is no code: "Gbp" could mean pounds or pence.
std::optional<QByteArray> CurrencyOf(const QByteArray& field) {
    if (std::find(std::begin(kMinorUnits), std::end(kMinorUnits), field) != std::end(kMinorUnits)) {
        return field;
    }
    const auto all = [&field](char from, char to) {
        return std::all_of(field.begin(), field.end(),
                           [from, to](char c) { return c >= from && c <= to; });
    };
    if (field.size() != kCurrencyChars || (!all('A', 'Z') && !all('a', 'z'))) {
        return std::nullopt;
    }
    return field.toUpper();
}

bool UsableSymbol(const QByteArray& symbol) {
    if (symbol.isEmpty() || symbol.size() > kMaxSymbolChars) {
        return false;
    }
    return std::all_of(symbol.begin(), symbol.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '^';
    });
}

struct When {
    QDateTime at;  // invalid: no time given
    bool timeKnown = false;
};

QTime TimeOfDay(const QString& text) {
    for (const char* format : {"H:mm", "H:mm:ss", "h:mmap", "h:mm ap", "h:mm:ssap"}) {
        const QTime time = QLocale::c().toTime(text, QLatin1String(format));
        if (time.isValid()) {
            return time;
        }
    }
    return {};
}

// An ISO 8601 time of day with its offset from UTC: "16:00:00-05:00", "21:00Z", "16:00+0100",
// "16:00:00.250-05"; the seconds and their fraction may be left out.
struct OffsetTime {
    QTime time;
    int offsetSeconds = 0;
};

std::optional<OffsetTime> TimeWithOffset(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(z|([+-])(\d{2})(?::?(\d{2}))?)$)"));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int milliseconds =
        match.captured(4).isEmpty()
            ? 0
            : match.captured(4).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt(), milliseconds);
    const int hours = match.captured(7).toInt();
    const int minutes = match.captured(8).toInt();
    if (!time.isValid() || hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    const int sign = match.captured(6) == QLatin1String("-") ? -1 : 1;
    return OffsetTime{time, sign * (hours * 3600 + minutes * 60)};
}

// A date and time from "HH:MM[:SS]", "h:mmam", "YYYY-MM-DD" or both joined by a blank or "T",
// in New York time unless an offset from UTC follows the time (ISO 8601: "-05:00", "Z"); nothing
// given is no time at all.
platform::Result<When> ParseWhen(const QByteArray& field, const QDate& today) {
    const QString text = QString::fromLatin1(field.trimmed()).toLower();
    if (text.isEmpty()) {
        return platform::Result<When>::Ok({});
    }
    const auto fail = [] {
        return platform::Result<When>::Fail("time is not a date or time of day");
    };
    QString timePart = text;
    QDate date = today;
    if (text.size() >= 10 && text[4] == QLatin1Char('-')) {
        const qsizetype split = text.indexOf(QRegularExpression(QStringLiteral("[ t](?=\\d)")));
        if (split != 10 && text.size() > 10) {
            return fail();
        }
        date = QDate::fromString(text.left(10), Qt::ISODate);
        timePart = split == 10 ? text.mid(11) : QString();
    }
    if (const std::optional<OffsetTime> offset = TimeWithOffset(timePart)) {
        if (!date.isValid()) {
            return fail();
        }
        const QDateTime at(date, offset->time, QTimeZone(offset->offsetSeconds));
        return platform::Result<When>::Ok({at.toTimeZone(NewYorkZone()), true});
    }
    const QTime time = timePart.isEmpty() ? QTime() : TimeOfDay(timePart);
    if (!date.isValid() || (!timePart.isEmpty() && !time.isValid())) {
        return fail();
    }
    return platform::Result<When>::Ok(
        {QDateTime(date, time.isValid() ? time : QTime(12, 0), NewYorkZone()), time.isValid()});
}

// The figures of one line, or why the line cannot be used.
platform::Result<QuoteFigures> ReadPriceLine(const QList<QByteArray>& fields,
                                             const PriceColumns& columns, const QDate& today) {
    using Line = platform::Result<QuoteFigures>;
    QuoteFigures figures;
    figures.symbol = FieldAt(fields, columns.symbol).toUpper();
    if (!UsableSymbol(figures.symbol)) {
        return Line::Fail("no usable symbol");
    }
    const std::optional<double> last = ParseDecimal(FieldAt(fields, columns.price));
    const QByteArray previousField = FieldAt(fields, columns.previous).trimmed();
    const std::optional<double> previous = ParseDecimal(previousField);
    const std::optional<qint64> lastCents = last ? CentsOf(*last) : std::nullopt;
    figures.previousCloseCents = previous ? CentsOf(*previous) : std::nullopt;
    // An empty previous close is one the file does not give; anything else must be a number.
    if (!lastCents || (!previousField.isEmpty() && !figures.previousCloseCents)) {
        return Line::Fail("price or previous close is not a number");
    }
    figures.state = QuoteState::Trades;
    figures.lastCents = *lastCents;
    figures.name = FieldAt(fields, columns.name);
    const QByteArray volume = FieldAt(fields, columns.volume);
    figures.volume = ParseCount(volume);
    if (!volume.isEmpty() && !figures.volume) {
        return Line::Fail("volume is not a number");
    }
    const platform::Result<When> when = ParseWhen(FieldAt(fields, columns.time), today);
    if (!when) {
        return Line::Fail(when.error());
    }
    figures.tradeTime = when.value().at;
    figures.timeKnown = when.value().timeKnown;
    if (const QByteArray currency = FieldAt(fields, columns.currency).trimmed();
        !currency.isEmpty()) {
        const std::optional<QByteArray> code = CurrencyOf(currency);
        if (!code) {
            return Line::Fail("currency is not a code such as USD, EUR or GBp");
        }
        figures.currency = *code;
    }
    for (auto [column, target] :
         {std::pair{columns.bid, &figures.bidCents}, std::pair{columns.ask, &figures.askCents}}) {
        if (const std::optional<double> value = ParseDecimal(FieldAt(fields, column))) {
            *target = CentsOf(*value);
        }
    }
    return Line::Ok(std::move(figures));
}

// Names the first few of a kind of problem and counts them all; the text is only made for those
// named, so a file of millions of bad lines costs no more than counting them.
template <typename Describe>
void Note(QStringList& named, qint64& count, Describe describe) {
    if (named.size() < kMaxBadPriceLinesLogged) {
        named.append(describe());
    }
    ++count;
}

bool Blank(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    return trimmed.isEmpty() || trimmed.startsWith('#');
}

}  // namespace

platform::Result<CsvPrices> ParseCsvPrices(const QByteArray& text, const QDate& today,
                                           const std::atomic<bool>* stop, PriceLines lastLine) {
    using Read = platform::Result<CsvPrices>;
    if (text.startsWith(kUtf16LittleMark) || text.startsWith(kUtf16BigMark)) {
        return Read::Fail("it is UTF-16 text: save it as CSV UTF-8 or plain CSV");
    }
    // Lines are taken one at a time: a large file never turns into millions of small arrays.
    LineReader lines(text, text.startsWith(kUtf8Mark) ? qsizetype(sizeof kUtf8Mark - 1) : 0);
    QByteArray line;
    qsizetype lineNumber = 0;
    // Blank lines before the header are passed over.
    do {
        if (!lines.next(line)) {
            line.clear();
            break;
        }
        ++lineNumber;
    } while (line.trimmed().isEmpty());
    const CsvHeader header(line);
    const PriceColumns columns(header);
    if (columns.symbol < 0 || columns.price < 0) {
        return Read::Fail("its first line must name the columns symbol and price");
    }
    CsvPrices prices;
    prices.bySymbol.reserve(std::max(text.count('\n'), text.count('\r')) - lineNumber + 1);
    while (lines.next(line)) {
        ++lineNumber;
        if (stop != nullptr && lineNumber % kStopCheckLines == 0 && *stop) {
            break;
        }
        // A read that may have caught a writer mid-line leaves out a last line not yet ended.
        if (Blank(line) || (lastLine == PriceLines::EndedOnly && !lines.ended())) {
            continue;
        }
        const auto where = [lineNumber] { return QStringLiteral("line %1: ").arg(lineNumber); };
        const QList<QByteArray> fields = SplitCsvLine(line);
        if (fields.size() < header.size()) {
            // A line cut short, as by a writer caught mid-write: its figures cannot be trusted.
            Note(prices.skipped, prices.skippedCount, [&] {
                return where() + QStringLiteral("%1 fields where the header names %2")
                                     .arg(fields.size())
                                     .arg(header.size());
            });
            continue;
        }
        platform::Result<QuoteFigures> figures = ReadPriceLine(fields, columns, today);
        if (!figures) {
            Note(prices.skipped, prices.skippedCount,
                 [&] { return where() + QString::fromStdString(figures.error()); });
            continue;
        }
        prices.bySymbol.add(figures.value(), lineNumber);
    }
    const PriceTable::Repeats repeats = prices.bySymbol.finish(kMaxBadPriceLinesLogged);
    prices.repeatedCount = repeats.count;
    if (const std::optional<qint64> latest = prices.bySymbol.latestTradeMs()) {
        prices.sessionDate = QDateTime::fromMSecsSinceEpoch(*latest, NewYorkZone()).date();
    }
    for (const auto& [repeatedLine, symbol] : repeats.first) {
        prices.repeated.append(
            QStringLiteral("line %1 (%2)").arg(repeatedLine).arg(QString::fromLatin1(symbol)));
    }
    return Read::Ok(std::move(prices));
}

}  // namespace quotesite
