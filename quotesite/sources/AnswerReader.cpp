#include "quotesite/sources/AnswerReader.h"

#include "quotesite/OutsideText.h"
#include "quotesite/SiteConstants.h"
#include "quotesite/sources/CsvText.h"
#include "quotesite/sources/JsonFigures.h"
#include "quotesite/sources/SourceKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace quotesite {

namespace {

constexpr int kHttpForbidden = 403;
constexpr int kHttpTooManyRequests = 429;
constexpr int kFirstHttpError = 400;
constexpr int kNoonHour = 12;
constexpr qsizetype kMaxNameChars = 80;
constexpr int kCurrencyChars = 3;

constexpr std::array<const char*, 12> kMonths{"jan", "feb", "mar", "apr", "may", "jun",
                                              "jul", "aug", "sep", "oct", "nov", "dec"};

// --- JSON fields and the tests on them ---

QJsonValue At(const QJsonValue& from, const QList<QByteArray>& path) {
    QJsonValue value = from;
    for (const QByteArray& part : path) {
        if (value.isObject()) {
            value = value.toObject().value(QLatin1String(part));
        } else if (value.isArray()) {
            bool index = false;
            const int at = part.toInt(&index);
            value = index ? value.toArray().at(at) : QJsonValue(QJsonValue::Undefined);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
    }
    return value;
}

// A value as text, lower case: numbers as written, whole ones without a fraction.
QByteArray TextOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString().trimmed().toLower().toUtf8();
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15) {
            return QByteArray::number(static_cast<qint64>(number));
        }
        return QByteArray::number(number, 'g', 15);
    }
    if (value.isBool()) {
        return value.toBool() ? "true" : "false";
    }
    return {};
}

// A value that says something: not missing, null, empty or "N/A".
bool Present(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) {
        return false;
    }
    if (!value.isString()) {
        return true;
    }
    const QByteArray text = TextOf(value);
    return !text.isEmpty() && text != "n/a" && text != "na" && text != "-" && text != "null";
}

bool Holds(const FieldTest& test, const QJsonValue& base) {
    const QJsonValue value = At(base, test.path);
    switch (test.op) {
        case FieldTest::Op::Present:
            return Present(value);
        case FieldTest::Op::Null:
            return value.isUndefined() || value.isNull();
        case FieldTest::Op::Is:
            return TextOf(value) == test.value;
        case FieldTest::Op::Not:
            return TextOf(value) != test.value;
        case FieldTest::Op::Contains:
            return TextOf(value).contains(test.value);
    }
    return false;
}

bool Holds(const Condition& condition, const QJsonValue& base) {
    return std::all_of(condition.begin(), condition.end(),
                       [&base](const FieldTest& test) { return Holds(test, base); });
}

bool AnyHolds(const std::vector<Condition>& conditions, const QJsonValue& base) {
    return std::any_of(conditions.begin(), conditions.end(),
                       [&base](const Condition& condition) { return Holds(condition, base); });
}

// --- times ---

int MonthOf(const QString& name) {
    const QByteArray folded = name.left(3).toLower().toLatin1();
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (folded == kMonths[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

QDateTime ReadIsoTime(const QJsonValue& value, const QTimeZone& zone, bool& timeKnown) {
    // Fractions past the millisecond ("05.123456789-05:00") say nothing a quote shows.
    static const QRegularExpression finer(QStringLiteral("(\\.\\d{1,3})\\d*"));
    QString text = value.toString().trimmed();
    text.replace(finer, QStringLiteral("\\1"));
    if (text.size() > 10 && text[10] == QLatin1Char(' ')) {
        text[10] = QLatin1Char('T');
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        return {};
    }
    if (time.timeSpec() == Qt::LocalTime) {
        time = QDateTime(time.date(), time.time(), zone);
    }
    timeKnown = true;
    return time;
}

QDateTime ReadUnixTime(const QJsonValue& value, bool& timeKnown) {
    const std::optional<double> seconds = DecimalOf(value);
    if (!seconds || *seconds <= 0 || *seconds > 1e11) {
        return {};
    }
    timeKnown = true;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*seconds), QTimeZone::utc());
}

QDate ReadDate(const QJsonValue& value) {
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

QTime ReadClock(const QJsonValue& value) {
    return QTime::fromString(value.toString().trimmed(), Qt::ISODate);
}

// --- figures of a row ---

// The figures a row gives, each from the first rule whose condition holds and whose value
// reads in its form.
struct RowFigures {
    QByteArray name;
    std::optional<double> last;
    std::optional<double> previous;
    std::optional<qint64> changeCents;
    std::optional<qint64> volume;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<double> afterHours;
    QDateTime time;
    bool timeKnown = false;
    QDate date;
    QTime clock;
    QByteArray currency;
};

// Where a row's fields are: a JSON row, or a CSV line with the column of each rule.
struct RowView {
    const QJsonValue* json = nullptr;
    const QList<QByteArray>* fields = nullptr;
    const std::vector<qsizetype>* columns = nullptr;  // one per figure rule

    QJsonValue value(size_t rule, const FigureRule& figure) const {
        if (json != nullptr) {
            return At(*json, figure.path);
        }
        const qsizetype column = (*columns)[rule];
        const QByteArray field = FieldAt(*fields, column);
        return column < 0 || field.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                                             : QJsonValue(QString::fromUtf8(field));
    }
    bool holds(const Condition& condition) const {
        return condition.empty() || (json != nullptr && Holds(condition, *json));
    }
};

// Reads one rule's value into the figures; false when it gives nothing.
bool Take(const FigureRule& rule, const QJsonValue& value, const QTimeZone& zone, RowFigures& row) {
    if (!Present(value)) {
        return false;
    }
    std::optional<double> decimal;
    if (rule.form == FigureForm::Price || rule.form == FigureForm::Change) {
        decimal = DecimalOf(value);
    }
    switch (rule.name) {
        case FigureName::Name:
            row.name = value.isString() ? value.toString().trimmed().left(kMaxNameChars).toUtf8()
                                        : TextOf(value);
            return !row.name.isEmpty();
        case FigureName::Currency: {
            const QByteArray code = value.toString().trimmed().toLatin1();
            if (code.size() != kCurrencyChars || !std::all_of(code.begin(), code.end(), [](char c) {
                    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                })) {
                return false;
            }
            row.currency = code;
            return true;
        }
        case FigureName::Last:
            row.last = decimal;
            return decimal.has_value();
        case FigureName::Previous:
            row.previous = decimal;
            return decimal.has_value();
        case FigureName::Change:
            row.changeCents = ChangeCents(value);
            return row.changeCents.has_value();
        case FigureName::Volume:
            row.volume = CountOf(value);
            return row.volume.has_value();
        case FigureName::Bid:
            row.bid = decimal;
            return decimal.has_value();
        case FigureName::Ask:
            row.ask = decimal;
            return decimal.has_value();
        case FigureName::AfterHours:
            row.afterHours = decimal;
            return decimal.has_value();
        case FigureName::Date:
            row.date = ReadDate(value);
            return row.date.isValid();
        case FigureName::Clock:
            row.clock = ReadClock(value);
            return row.clock.isValid();
        case FigureName::Time: {
            bool known = false;
            QDateTime time;
            switch (rule.form) {
                case FigureForm::MonthName:
                    time = ReadMonthNameTime(value.toString().toLatin1(), zone, &known);
                    break;
                case FigureForm::UnixTime:
                    time = ReadUnixTime(value, known);
                    break;
                case FigureForm::Date:
                    if (const QDate date = ReadDate(value); date.isValid()) {
                        time = QDateTime(date, QTime(kNoonHour, 0), zone);
                    }
                    break;
                default:
                    time = ReadIsoTime(value, zone, known);
                    break;
            }
            if (!time.isValid()) {
                return false;
            }
            row.time = time;
            row.timeKnown = known;
            return true;
        }
    }
    return false;
}

RowFigures FiguresOf(const RequestDescription& request, const RowView& view,
                     const QTimeZone& zone) {
    RowFigures row;
    std::vector<FigureName> given;
    for (size_t i = 0; i < request.figures.size(); ++i) {
        const FigureRule& rule = request.figures[i];
        if (std::find(given.begin(), given.end(), rule.name) != given.end() ||
            !view.holds(rule.when)) {
            continue;
        }
        if (Take(rule, view.value(i, rule), zone, row)) {
            given.push_back(rule.name);
        }
    }
    return row;
}

std::optional<qint64> PositiveCents(const std::optional<double>& price) {
    if (!price) {
        return std::nullopt;
    }
    const std::optional<qint64> cents = CentsOf(*price);
    return cents && *cents > 0 ? cents : std::nullopt;
}

// The quote of a row, or why the row is not one.
platform::Result<QuoteFigures> QuoteOf(const QByteArray& name, const RowFigures& row,
                                       const RequestDescription& request, const QTimeZone& zone) {
    QuoteFigures figures;
    figures.symbol = name;
    figures.name = row.name;
    figures.currency = row.currency;
    std::optional<qint64> previous = PositiveCents(row.previous);
    if (!row.last) {
        // Listed, with no price to show: every figure stays "N/A".
        figures.state = QuoteState::Unavailable;
        return platform::Result<QuoteFigures>::Ok(figures);
    }
    const std::optional<qint64> last = PositiveCents(row.last);
    if (!last) {
        if (request.zeroLastIsNoTrade && *row.last == 0.0) {
            figures.state = previous ? QuoteState::NoTradeToday : QuoteState::Unavailable;
            figures.lastCents = previous.value_or(0);
            figures.previousCloseCents = previous;
            figures.volume = row.volume;
            return platform::Result<QuoteFigures>::Ok(figures);
        }
        return platform::Result<QuoteFigures>::Fail("a price that is not a positive number");
    }
    figures.state = QuoteState::Trades;
    figures.lastCents = *last;
    figures.timeKnown = false;
    if (!previous && row.changeCents && *last - *row.changeCents > 0) {
        previous = *last - *row.changeCents;
    }
    figures.previousCloseCents = previous;
    figures.volume = row.volume;
    figures.bidCents = PositiveCents(row.bid);
    figures.askCents = PositiveCents(row.ask);
    if (const std::optional<qint64> afterHours = PositiveCents(row.afterHours)) {
        figures.afterHoursChangeCents = *afterHours - *last;
    }
    if (row.time.isValid()) {
        figures.tradeTime = row.time;
        figures.timeKnown = row.timeKnown;
    } else if (row.date.isValid()) {
        figures.timeKnown = row.clock.isValid();
        figures.tradeTime =
            QDateTime(row.date, row.clock.isValid() ? row.clock : QTime(kNoonHour, 0), zone);
    }
    return platform::Result<QuoteFigures>::Ok(figures);
}

// A symbol as rows and asked names compare: upper case, without the marks an index or a class
// begins with, and without an exchange after ":".
QByteArray Comparable(QByteArray symbol) {
    symbol = symbol.trimmed().toUpper();
    if (const qsizetype colon = symbol.indexOf(':'); colon > 0) {
        symbol.truncate(colon);
    }
    qsizetype start = 0;
    while (start < symbol.size() && !std::isalnum(static_cast<unsigned char>(symbol[start]))) {
        ++start;
    }
    return symbol.mid(start);
}

// --- the answer as a whole ---

AnswerReading Failed(FetchResult result, QByteArray cause,
                     SourceRefusal refusal = SourceRefusal::None) {
    AnswerReading reading;
    reading.result = result;
    reading.cause = std::move(cause);
    reading.refusal = refusal;
    return reading;
}

AnswerReading RefusedBy(SourceRefusal refusal, QByteArray cause) {
    return Failed(FetchResult::Refused, std::move(cause), refusal);
}

QByteArray FormatName(AnswerFormat format) {
    return format == AnswerFormat::Json ? "JSON" : "CSV";
}

bool ContainsText(const QByteArray& body, const QByteArray& lowerText) {
    return body.left(kRefusalScanBytes).toLower().contains(lowerText);
}

// A JSON document read at most once, for the tests that need it.
class LazyJson {
  public:
    explicit LazyJson(const QByteArray& body) : body_(body) {}
    const QJsonValue& root() {
        if (!read_) {
            read_ = true;
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(body_, &error);
            if (error.error == QJsonParseError::NoError) {
                root_ = document.isObject() ? QJsonValue(document.object())
                                            : QJsonValue(document.array());
                valid_ = true;
            }
        }
        return root_;
    }
    bool valid() {
        root();
        return valid_;
    }

  private:
    const QByteArray& body_;
    QJsonValue root_{QJsonValue::Undefined};
    bool read_ = false;
    bool valid_ = false;
};

// What the answer is before its rows are read: a fault, a refusal, every symbol unknown, or
// nothing yet (std::nullopt) when it is to be read as data.
std::optional<AnswerReading> Classify(const SourceDescription& description,
                                      const RequestDescription& request,
                                      const FetchOutcome& outcome, LazyJson& json) {
    switch (outcome.result) {
        case FetchResult::Ok:
        case FetchResult::HttpError:
            break;
        case FetchResult::Timeout:
            // Connected and asked, then silence: the source stalls; an answer begun and not
            // finished is a slow source, not one that stalls programs; without a connection it
            // could not be reached.
            if (outcome.requestSent && outcome.status != 0) {
                return Failed(FetchResult::Timeout,
                              "its answer began but was not whole within the time limit (" +
                                  outcome.cause + ")");
            }
            return outcome.requestSent
                       ? RefusedBy(SourceRefusal::Stalled, outcome.cause)
                       : Failed(FetchResult::Unreachable,
                                "no connection within the time limit (" + outcome.cause + ")");
        default:
            return Failed(outcome.result, outcome.cause);
    }
    if (outcome.status == 0 ||
        (outcome.result == FetchResult::HttpError && outcome.status < kFirstHttpError)) {
        // Cut short, or broken in its body (a compression bomb): the network's error says what.
        return Failed(FetchResult::HttpError, outcome.cause);
    }
    const int status = outcome.status;
    const bool webPage = LooksLikeWebPage(outcome);
    const bool denied = ContainsText(outcome.body, "access denied");
    // The status a source gives a symbol it has no data for, sent with a web page that denies
    // access (a content network's block), refuses this client rather than the symbol.
    const bool blocked = webPage && (status == kHttpForbidden || denied);
    const auto& unknown = request.unknownStatuses;
    if (!blocked && std::find(unknown.begin(), unknown.end(), status) != unknown.end()) {
        return Failed(FetchResult::NotKnown, {});
    }
    for (const RefusalRule& rule : description.refusals) {
        const bool byStatus =
            std::find(rule.statuses.begin(), rule.statuses.end(), status) != rule.statuses.end();
        const bool byText = !rule.contains.isEmpty() && ContainsText(outcome.body, rule.contains);
        const bool byCondition = !rule.when.empty() && request.format == AnswerFormat::Json &&
                                 json.valid() && Holds(rule.when, json.root());
        if (byStatus || byText || byCondition) {
            return RefusedBy(rule.refusal, "it answered " + QByteArray(AnsweredText(rule.refusal)) +
                                               (status >= kFirstHttpError
                                                    ? " (HTTP " + QByteArray::number(status) + ")"
                                                    : QByteArray()));
        }
    }
    if (status == kHttpTooManyRequests) {
        return RefusedBy(SourceRefusal::TooManyRequests, outcome.cause);
    }
    if (blocked || (status == kHttpForbidden && denied)) {
        return RefusedBy(SourceRefusal::AccessDenied, outcome.cause + ", access denied");
    }
    if (status >= kFirstHttpError) {
        return Failed(FetchResult::HttpError, outcome.cause);
    }
    const QByteArray trimmed = outcome.body.trimmed();
    if (!request.unknownBody.isEmpty() && trimmed.toLower() == request.unknownBody) {
        return Failed(FetchResult::NotKnown, {});
    }
    if (webPage) {
        return RefusedBy(SourceRefusal::BlockPage,
                         "it answered an HTML page instead of " + FormatName(request.format));
    }
    if (trimmed.isEmpty()) {
        return Failed(FetchResult::BadFormat, "it answered an empty answer");
    }
    if (request.format == AnswerFormat::Json) {
        if (!json.valid()) {
            return Failed(FetchResult::BadFormat, "it answered something that is not JSON");
        }
        if (AnyHolds(request.unknownWhen, json.root())) {
            return Failed(FetchResult::NotKnown, {});
        }
    }
    return std::nullopt;
}

// The rows of a JSON answer: an array's elements, an object keyed by symbol (its members), or
// one object.
struct JsonRow {
    QJsonValue value;
    QByteArray key;  // the member name of a keyed object
};

std::vector<JsonRow> JsonRows(const QJsonValue& at, const QList<QByteArray>& symbolPath) {
    std::vector<JsonRow> rows;
    if (at.isArray()) {
        for (const auto& element : at.toArray()) {
            rows.push_back({element, {}});
        }
        return rows;
    }
    if (!at.isObject()) {
        return rows;
    }
    const QJsonObject object = at.toObject();
    const bool keyed = !object.isEmpty() && !symbolPath.isEmpty() && !Present(At(at, symbolPath)) &&
                       std::all_of(object.begin(), object.end(),
                                   [](const QJsonValue& member) { return member.isObject(); });
    if (!keyed) {
        rows.push_back({at, {}});
        return rows;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        rows.push_back({it.value(), it.key().toUtf8()});
    }
    return rows;
}

// The rows matched to the asked names, filled in as they are read.
class Matcher {
  public:
    Matcher(const std::vector<QByteArray>& asked, QuotesReading& reading) : reading_(reading) {
        for (const QByteArray& name : asked) {
            comparable_.push_back(Comparable(name));
            QuoteFigures unknown;
            unknown.symbol = name;
            unknown.state = QuoteState::NotKnown;
            reading_.figures.push_back(unknown);
        }
        matched_.assign(asked.size(), false);
    }

    // The asked position a row is for: by its symbol, or by its place when it names none;
    // -1 when it is for none of them.
    qsizetype positionOf(const QByteArray& symbol, qsizetype rowIndex) const {
        if (symbol.isEmpty()) {
            return rowIndex < static_cast<qsizetype>(matched_.size()) ? rowIndex : -1;
        }
        const QByteArray wanted = Comparable(symbol);
        for (size_t i = 0; i < comparable_.size(); ++i) {
            if (comparable_[i] == wanted && !matched_[i]) {
                return static_cast<qsizetype>(i);
            }
        }
        return -1;
    }

    void set(qsizetype position, QuoteFigures figures) {
        figures.symbol = reading_.figures[position].symbol;
        reading_.figures[position] = std::move(figures);
        matched_[position] = true;
    }
    void setUnknown(qsizetype position) { matched_[position] = true; }
    bool any() const { return std::find(matched_.begin(), matched_.end(), true) != matched_.end(); }

  private:
    QuotesReading& reading_;
    std::vector<QByteArray> comparable_;
    std::vector<bool> matched_;
};

void Finish(QuotesReading& reading, const Matcher& matcher, const RequestDescription& request,
            const QByteArray& otherSymbol) {
    if (matcher.any() || request.missingIsUnknown) {
        return;
    }
    const bool one = reading.figures.size() == 1;
    reading.figures.clear();
    reading.result = FetchResult::BadFormat;
    if (!otherSymbol.isEmpty() && one) {
        reading.otherSymbol = otherSymbol;
    } else if (reading.badRows > 0) {
        reading.cause = "it answered something that is not quote " + FormatName(request.format) +
                        " (no row could be read)";
    } else {
        reading.cause = "its answer listed none of the asked symbols";
    }
}

// The refusal a row of several stands for (an error object in place of one symbol's quote), or
// None.
SourceRefusal RowRefusal(const std::vector<RefusalRule>& refusals, const QJsonValue& row) {
    for (const RefusalRule& rule : refusals) {
        if (!rule.when.empty() && Holds(rule.when, row)) {
            return rule.refusal;
        }
    }
    return SourceRefusal::None;
}

void ReadJsonQuotes(const SourceDescription& description, const QJsonValue& root,
                    const std::vector<QByteArray>& asked, const QTimeZone& zone,
                    QuotesReading& reading) {
    const RequestDescription& request = description.quotes;
    const std::vector<JsonRow> rows = JsonRows(At(root, request.rows), request.symbolPath);
    // No rows at all: an answer of no symbol where a left-out symbol is unknown (an empty
    // array), and no quote data otherwise.
    if (rows.empty() && !(request.missingIsUnknown && At(root, request.rows).isArray())) {
        reading.result = FetchResult::BadFormat;
        reading.cause = "it answered something that is not its quote JSON (no quote data)";
        return;
    }
    Matcher matcher(asked, reading);
    QByteArray otherSymbol;
    QByteArray badReason;
    SourceRefusal refused = SourceRefusal::None;
    int refusedRows = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QJsonValue& row = rows[i].value;
        QByteArray symbol = request.symbolPath.isEmpty()
                                ? QByteArray()
                                : At(row, request.symbolPath).toString().toUtf8();
        if (symbol.isEmpty()) {
            symbol = rows[i].key;
        }
        const qsizetype position = matcher.positionOf(symbol, static_cast<qsizetype>(i));
        if (position < 0) {
            otherSymbol = symbol;
            continue;
        }
        if (!row.isObject()) {
            ++reading.badRows;
            continue;
        }
        if (AnyHolds(request.unknownWhen, row)) {
            matcher.setUnknown(position);
            continue;
        }
        if (const SourceRefusal refusal = RowRefusal(description.refusals, row);
            refusal != SourceRefusal::None) {
            // Refused for this symbol (past the minute's credits, say): it may well exist.
            QuoteFigures unavailable;
            unavailable.state = QuoteState::Unavailable;
            matcher.set(position, unavailable);
            refused = refusal;
            ++refusedRows;
            continue;
        }
        const auto missing = std::find_if(
            request.required.begin(), request.required.end(),
            [&row](const QList<QByteArray>& path) { return At(row, path).isUndefined(); });
        if (missing != request.required.end()) {
            badReason = "no " + missing->join('.');
            ++reading.badRows;
            continue;
        }
        RowView view;
        view.json = &row;
        platform::Result<QuoteFigures> quote =
            QuoteOf(asked[position], FiguresOf(request, view, zone), request, zone);
        if (!quote.ok()) {
            badReason = QByteArray::fromStdString(quote.error());
            ++reading.badRows;
            continue;
        }
        matcher.set(position, std::move(quote.value()));
    }
    Finish(reading, matcher, request, otherSymbol);
    if (reading.result != FetchResult::Ok && !badReason.isEmpty() && otherSymbol.isEmpty()) {
        reading.cause = "it answered something that is not its quote JSON (" + badReason + ")";
    }
    if (reading.result == FetchResult::Ok && refused != SourceRefusal::None) {
        // The quotes it gave stand beside the refusal.
        reading.result = FetchResult::Refused;
        reading.refusal = refused;
        reading.cause = "it answered " + QByteArray(AnsweredText(refused)) + " for " +
                        QByteArray::number(refusedRows) + " of the symbols";
    }
}

// The header's column for each rule, and the symbol's and the price's.
struct CsvColumns {
    std::vector<qsizetype> figures;
    qsizetype symbol = -1;
    qsizetype last = -1;
};

qsizetype ColumnOf(const CsvHeader& header, const QList<QByteArray>& names) {
    for (const QByteArray& name : names) {
        if (const qsizetype column = header.find({FoldedName(name).constData()}); column >= 0) {
            return column;
        }
    }
    return -1;
}

CsvColumns ColumnsOf(const RequestDescription& request, const CsvHeader& header) {
    CsvColumns columns;
    for (const FigureRule& rule : request.figures) {
        columns.figures.push_back(ColumnOf(header, rule.path));
        if (rule.name == FigureName::Last && columns.last < 0) {
            columns.last = columns.figures.back();
        }
    }
    columns.symbol = ColumnOf(header, request.symbolPath);
    return columns;
}

CsvHeader HeaderOf(const QByteArray& body) {
    QByteArray first;
    LineReader(body.left(kHeaderScanBytes)).next(first);
    return CsvHeader(first);
}

void ReadCsvQuotes(const RequestDescription& request, const QByteArray& body,
                   const std::vector<QByteArray>& asked, const QTimeZone& zone,
                   QuotesReading& reading) {
    const CsvColumns columns = ColumnsOf(request, HeaderOf(body));
    if (columns.last < 0) {
        reading.result = FetchResult::BadFormat;
        reading.cause = "it answered something that is not quote CSV";
        return;
    }
    Matcher matcher(asked, reading);
    QByteArray otherSymbol;
    LineReader lines(body);
    QByteArray line;
    lines.next(line);  // the header
    qsizetype index = 0;
    while (lines.next(line)) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        const QList<QByteArray> fields = SplitCsvLine(line);
        const QByteArray symbol = FieldAt(fields, columns.symbol);
        const qsizetype position = matcher.positionOf(symbol, index++);
        if (position < 0) {
            otherSymbol = symbol;
            continue;
        }
        if (!request.unknownValue.isEmpty() &&
            FieldAt(fields, columns.last).toLower() == request.unknownValue) {
            matcher.setUnknown(position);
            continue;
        }
        RowView view;
        view.fields = &fields;
        view.columns = &columns.figures;
        const RowFigures row = FiguresOf(request, view, zone);
        platform::Result<QuoteFigures> quote =
            row.last ? QuoteOf(asked[position], row, request, zone)
                     : platform::Result<QuoteFigures>::Fail("no price");
        if (!quote.ok()) {
            ++reading.badRows;
            continue;
        }
        matcher.set(position, std::move(quote.value()));
    }
    Finish(reading, matcher, request, otherSymbol);
}

QTimeZone ZoneOf(const RequestDescription& request) {
    const QTimeZone zone(request.zone);
    return zone.isValid() ? zone : QTimeZone(QByteArray(kMarketZone));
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

// Adds the bar of a row, when it is one of a day not after today.
bool AddBar(const RowFigures& row, const QDate& today, std::vector<ChartBar>& bars) {
    const QDate date = row.date.isValid() ? row.date : row.time.date();
    const std::optional<qint64> close = PositiveCents(row.last);
    if (!date.isValid() || !close || date.year() < kMinHistoryYear ||
        (today.isValid() && date > today)) {
        return false;
    }
    bars.push_back({date, *close, row.volume.value_or(0)});
    return true;
}

}  // namespace

bool LooksLikeWebPage(const FetchOutcome& outcome) {
    return outcome.contentType.toLower().contains("text/html") || LooksLikeHtml(outcome.body);
}

QDateTime ReadMonthNameTime(const QByteArray& text, const QTimeZone& zone, bool* timeKnown) {
    static const QRegularExpression pattern(
        QStringLiteral("([A-Za-z]{3})[a-z]*\\.? +(\\d{1,2}), *(\\d{4})"
                       "(?: +(\\d{1,2}):(\\d{2})(?::(\\d{2}))? *([AaPp])\\.?[Mm]\\.?)?"));
    if (timeKnown != nullptr) {
        *timeKnown = false;
    }
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    if (!match.hasMatch()) {
        return {};
    }
    const QDate date(match.captured(3).toInt(), MonthOf(match.captured(1)),
                     match.captured(2).toInt());
    if (!date.isValid()) {
        return {};
    }
    if (!match.hasCaptured(4)) {
        return QDateTime(date, QTime(0, 0), zone);
    }
    int hour = match.captured(4).toInt();
    if (hour < 1 || hour > kNoonHour) {
        return {};
    }
    hour %= kNoonHour;
    if (match.captured(7).compare(QLatin1String("p"), Qt::CaseInsensitive) == 0) {
        hour += kNoonHour;
    }
    const QTime time(hour, match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0);
    if (!time.isValid()) {
        return {};
    }
    if (timeKnown != nullptr) {
        *timeKnown = true;
    }
    return QDateTime(date, time, zone);
}

QuotesReading ReadQuotesAnswer(const SourceDescription& description, const FetchOutcome& outcome,
                               const std::vector<QByteArray>& askedNames,
                               const QByteArray& secret) {
    QuotesReading reading;
    const RequestDescription& request = description.quotes;
    LazyJson json(outcome.body);
    if (std::optional<AnswerReading> early = Classify(description, request, outcome, json)) {
        static_cast<AnswerReading&>(reading) = std::move(*early);
        if (reading.result == FetchResult::Refused) {
            reading.retryAfterMs = outcome.retryAfterMs;
        }
        if (reading.result == FetchResult::NotKnown) {
            for (const QByteArray& name : askedNames) {
                QuoteFigures unknown;
                unknown.symbol = name;
                reading.figures.push_back(unknown);
            }
        }
        return reading;
    }
    const QTimeZone zone = ZoneOf(request);
    if (request.format == AnswerFormat::Json) {
        ReadJsonQuotes(description, json.root(), askedNames, zone, reading);
    } else {
        ReadCsvQuotes(request, outcome.body, askedNames, zone, reading);
    }
    if (!description.currency.isEmpty()) {
        // What the source's own documents say its prices are in, where an answer names nothing.
        for (QuoteFigures& figures : reading.figures) {
            if (figures.currency.isEmpty() && figures.state != QuoteState::NotKnown) {
                figures.currency = description.currency;
            }
        }
    }
    if (reading.result == FetchResult::Refused) {
        reading.retryAfterMs = outcome.retryAfterMs;
    }
    if (!reading.otherSymbol.isEmpty()) {
        // Another symbol's answer, named from the answer itself: without the key, then cut.
        reading.cause =
            "it answered for another symbol (" +
            CleanOutsideText(WithoutKey(reading.otherSymbol, secret), kMaxEchoedSymbolChars) + ")";
    }
    return reading;
}

HistoryReading ReadHistoryAnswer(const SourceDescription& description, const FetchOutcome& outcome,
                                 const QDate& today, const std::atomic<bool>* stop) {
    HistoryReading reading;
    const RequestDescription& request = description.history;
    LazyJson json(outcome.body);
    if (std::optional<AnswerReading> early = Classify(description, request, outcome, json)) {
        static_cast<AnswerReading&>(reading) = std::move(*early);
        if (reading.result == FetchResult::Refused) {
            reading.retryAfterMs = outcome.retryAfterMs;
        }
        if (reading.result == FetchResult::NotKnown) {
            reading.result = FetchResult::Ok;
            reading.known = false;
        }
        return reading;
    }
    const QTimeZone zone = ZoneOf(request);
    bool rows = false;
    qint64 count = 0;
    auto stopped = [&count, stop] {
        return stop != nullptr && ++count % kStopCheckLines == 0 && *stop;
    };
    if (request.format == AnswerFormat::Json) {
        for (const JsonRow& row : JsonRows(At(json.root(), request.rows), {})) {
            if (stopped()) {
                break;
            }
            rows = true;
            RowView view;
            view.json = &row.value;
            AddBar(FiguresOf(request, view, zone), today, reading.bars);
        }
    } else {
        const CsvColumns columns = ColumnsOf(request, HeaderOf(outcome.body));
        const bool dated = std::any_of(
            request.figures.begin(), request.figures.end(), [&](const FigureRule& rule) {
                const size_t i = static_cast<size_t>(&rule - request.figures.data());
                return (rule.name == FigureName::Date || rule.name == FigureName::Time) &&
                       columns.figures[i] >= 0;
            });
        if (columns.last < 0 || !dated) {
            static_cast<AnswerReading&>(reading) =
                Failed(FetchResult::BadFormat, "it answered something that is not a CSV history");
            return reading;
        }
        LineReader lines(outcome.body);
        QByteArray line;
        lines.next(line);  // the header
        while (lines.next(line)) {
            if (stopped()) {
                break;
            }
            if (line.trimmed().isEmpty()) {
                continue;
            }
            rows = true;
            const QList<QByteArray> fields = SplitCsvLine(line);
            RowView view;
            view.fields = &fields;
            view.columns = &columns.figures;
            AddBar(FiguresOf(request, view, zone), today, reading.bars);
        }
    }
    KeepOneYearOfDays(reading.bars);
    if (reading.bars.empty()) {
        if (rows) {
            static_cast<AnswerReading&>(reading) =
                Failed(FetchResult::BadFormat, "it answered something that is not a " +
                                                   FormatName(request.format) +
                                                   " history (no bar could be read)");
        } else {
            reading.known = false;  // no rows at all: no history for the symbol
        }
    }
    return reading;
}

}  // namespace quotesite
