#include "quotesite/sources/SourceDescription.h"

#include "quotesite/SiteConstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>

namespace quotesite {

namespace {

using DescriptionResult = platform::Result<SourceDescription>;

constexpr char kSuffix[] = ".source";
constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;
constexpr int kMaxBatch = 100;
constexpr int kMaxInFlight = 16;
constexpr qint64 kMaxAnswerBytes = 64 << 20;

enum class Section { Source, Symbols, Quotes, History, Refusals };

const char* SectionName(Section section) {
    switch (section) {
        case Section::Source:
            return "source";
        case Section::Symbols:
            return "symbols";
        case Section::Quotes:
            return "quotes";
        case Section::History:
            return "history";
        case Section::Refusals:
            return "refusals";
    }
    return "source";
}

constexpr std::array<std::pair<const char*, FigureName>, 13> kFigureNames{{
    {"name", FigureName::Name},
    {"last", FigureName::Last},
    {"close", FigureName::Last},
    {"previous", FigureName::Previous},
    {"change", FigureName::Change},
    {"volume", FigureName::Volume},
    {"bid", FigureName::Bid},
    {"ask", FigureName::Ask},
    {"time", FigureName::Time},
    {"date", FigureName::Date},
    {"clock", FigureName::Clock},
    {"currency", FigureName::Currency},
    {"after-hours", FigureName::AfterHours},
}};

constexpr std::array<std::pair<const char*, FigureForm>, 9> kFigureForms{{
    {"price", FigureForm::Price},
    {"change", FigureForm::Change},
    {"count", FigureForm::Count},
    {"text", FigureForm::Text},
    {"iso-time", FigureForm::IsoTime},
    {"month-name-time", FigureForm::MonthName},
    {"unix-time", FigureForm::UnixTime},
    {"date", FigureForm::Date},
    {"clock", FigureForm::Clock},
}};

template <typename Table, typename Value>
bool Lookup(const Table& table, const QByteArray& word, Value& value) {
    for (const auto& [text, entry] : table) {
        if (word == text) {
            value = entry;
            return true;
        }
    }
    return false;
}

// The words of a line, split at runs of blanks.
QList<QByteArray> WordsOf(const QByteArray& text) {
    return text.simplified().split(' ');
}

bool PlainName(const QByteArray& name) {
    return !name.isEmpty() && name.size() <= 32 &&
           std::all_of(name.begin(), name.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
                       }) &&
           name.front() != '-';
}

bool VarName(const QByteArray& name) {
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A currency as a source's prices are in: an upper-case ISO code, or a minor unit as spelled.
bool CurrencyCode(const QByteArray& code) {
    static constexpr std::array<const char*, 4> kMinorUnits{"GBp", "GBX", "ZAc", "ILA"};
    return std::find(kMinorUnits.begin(), kMinorUnits.end(), code) != kMinorUnits.end() ||
           (code.size() == 3 &&
            std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

// The reader of one file: a line at a time, each error naming the file and the line.
class DescriptionReader {
  public:
    explicit DescriptionReader(QString file) : file_(std::move(file)) { description_.file = file_; }

    DescriptionResult read(const QByteArray& text) {
        const QList<QByteArray> lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            line_ = static_cast<int>(i) + 1;
            QByteArray line = lines[i];
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#')) {
                continue;
            }
            if (!readLine(line)) {
                return DescriptionResult::Fail(error_);
            }
        }
        line_ = 0;
        if (!finish()) {
            return DescriptionResult::Fail(error_);
        }
        return DescriptionResult::Ok(std::move(description_));
    }

  private:
    bool fail(const QByteArray& reason) {
        // Appended piece by piece: GCC 12 at -O3 warns of a false overflow in "x" + string&&.
        error_ = QFile::encodeName(file_).toStdString();
        if (line_ > 0) {
            error_.append(":").append(std::to_string(line_));
        }
        error_.append(": ").append(reason.toStdString());
        return false;
    }

    bool readLine(const QByteArray& line) {
        if (line.startsWith('[')) {
            return readSection(line);
        }
        const qsizetype blank = line.indexOf(' ');
        const QByteArray key = blank < 0 ? line : line.left(blank);
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
        switch (section_) {
            case Section::Source:
                return readSource(key, value);
            case Section::Symbols:
                return readSymbol(key, value);
            case Section::Quotes:
                return readRequest(description_.quotes, key, value);
            case Section::History:
                return readRequest(description_.history, key, value);
            case Section::Refusals:
                return readRefusal(key, value);
        }
        return false;
    }

    bool readSection(const QByteArray& line) {
        static constexpr std::array<std::pair<const char*, Section>, 5> kSections{{
            {"[source]", Section::Source},
            {"[symbols]", Section::Symbols},
            {"[quotes]", Section::Quotes},
            {"[history]", Section::History},
            {"[refusals]", Section::Refusals},
        }};
        if (!Lookup(kSections, line, section_)) {
            return fail("unknown section " + line +
                        " (there are [source], [symbols], [quotes], [history] and [refusals])");
        }
        if (section_ == Section::Quotes || section_ == Section::History) {
            RequestDescription& request =
                section_ == Section::Quotes ? description_.quotes : description_.history;
            if (request.given) {
                return fail("a second " + line + " section");
            }
            request.given = true;
            conditions_.clear();
        }
        return true;
    }

    bool needValue(const QByteArray& key, const QByteArray& value) {
        return !value.isEmpty() || fail(key + " needs a value");
    }

    bool readNumber(const QByteArray& key, const QByteArray& value, qint64 min, qint64 max,
                    qint64& target) {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (!ok || number < min || number > max) {
            return fail(key + " needs a whole number from " + QByteArray::number(min) + " to " +
                        QByteArray::number(max) + ", not \"" + value + "\"");
        }
        target = number;
        return true;
    }

    bool readSource(const QByteArray& key, const QByteArray& value) {
        SourceDescription& d = description_;
        if (key == "name") {
            if (!PlainName(value)) {
                return fail("name needs lower-case letters, digits and \"-\", not \"" + value +
                            "\"");
            }
            d.name = value;
            return true;
        }
        if (key == "title") {
            d.title = value.left(kMaxTitleChars);
            return needValue(key, value);
        }
        if (key == "upstream") {
            const QUrl url(QString::fromLatin1(value), QUrl::StrictMode);
            if (!url.isValid() || url.host().isEmpty() ||
                (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
                return fail("upstream needs an http:// or https:// address, not \"" + value + "\"");
            }
            d.upstream = url;
            return true;
        }
        if (key == "key") {
            static constexpr std::array<std::pair<const char*, KeyNeed>, 3> kNeeds{
                {{"none", KeyNeed::None},
                 {"optional", KeyNeed::Optional},
                 {"required", KeyNeed::Required}}};
            return Lookup(kNeeds, value, d.key) ||
                   fail("key is none, optional or required, not \"" + value + "\"");
        }
        if (key == "key-query") {
            d.keyQuery = value;
            return VarName(value) ||
                   fail("key-query needs the name of a query field, not \"" + value + "\"");
        }
        if (key == "key-site") {
            d.keySite = value;
            return needValue(key, value);
        }
        if (key == "budget") {
            return readBudget(value);
        }
        if (key == "cost") {
            if (value != "request" && value != "symbol") {
                return fail("cost is request or symbol, not \"" + value + "\"");
            }
            d.costPerSymbol = value == "symbol";
            return true;
        }
        if (key == "in-flight") {
            qint64 number = 0;
            if (!readNumber(key, value, 1, kMaxInFlight, number)) {
                return false;
            }
            d.inFlight = static_cast<int>(number);
            return true;
        }
        if (key == "foot") {
            d.footNote.append(d.footNote.isEmpty() ? "" : " ").append(value);
            return needValue(key, value);
        }
        if (key == "currency") {
            d.currency = value;
            return CurrencyCode(value) ||
                   fail("currency is an ISO code such as USD (or GBp, GBX, ZAc, ILA), not \"" +
                        value + "\"");
        }
        return fail("unknown setting \"" + key + "\" in [source]");
    }

    bool readBudget(const QByteArray& value) {
        const QList<QByteArray> words = WordsOf(value);
        static constexpr std::array<std::pair<const char*, qint64>, 3> kWindows{
            {{"minute", kMinuteMs}, {"hour", kHourMs}, {"day", kDayMs}}};
        SourceBudget budget;
        qint64 requests = 0;
        if (words.size() != 3 || words[1] != "per" ||
            !Lookup(kWindows, words[2], budget.windowMs)) {
            return fail("budget is N per minute, hour or day, not \"" + value + "\"");
        }
        if (!readNumber("budget", words[0], 1, kMaxUpstreamPerMinute * 24 * 60, requests)) {
            return false;
        }
        budget.requests = static_cast<int>(requests);
        description_.budgets.push_back(budget);
        return true;
    }

    bool readVars(const QList<QByteArray>& words, qsizetype from, SymbolRule& rule) {
        for (qsizetype i = from; i < words.size(); ++i) {
            const qsizetype equals = words[i].indexOf('=');
            const QByteArray name = words[i].left(equals);
            if (equals <= 0 || !VarName(name) || name == "symbol" || name == "symbols") {
                return fail("\"" + words[i] + "\" is not NAME=VALUE");
            }
            rule.vars.emplace_back(name, words[i].mid(equals + 1));
        }
        return true;
    }

    bool checkForm(const QByteArray& form, const char* placeholder) {
        qsizetype at = 0;
        while ((at = form.indexOf('{', at)) >= 0) {
            const qsizetype end = form.indexOf('}', at);
            if (end < 0) {
                return fail("\"" + form + "\" has a { without its }");
            }
            const QList<QByteArray> parts = form.mid(at + 1, end - at - 1).split('|');
            if (parts.front() != placeholder) {
                return fail("\"" + form + "\" may name only {" + placeholder + "}");
            }
            for (qsizetype i = 1; i < parts.size(); ++i) {
                if (parts[i] != "lower" && parts[i] != "upper" && parts[i] != "dash") {
                    return fail("unknown filter \"" + parts[i] +
                                "\" (there are lower, upper and dash)");
                }
            }
            at = end + 1;
        }
        return true;
    }

    bool readSymbol(const QByteArray& key, const QByteArray& value) {
        const QList<QByteArray> words = WordsOf(value);
        SymbolRule rule;
        if (key == "index" || key == "suffix") {
            if (words.size() < 2 || words[0].isEmpty()) {
                return fail(key + " needs OURS and THEIRS");
            }
            rule.kind = key == "index" ? SymbolRule::Kind::Index : SymbolRule::Kind::Suffix;
            rule.ours = words[0].toUpper();
            rule.form = words[1];
            if (rule.kind == SymbolRule::Kind::Index && !rule.ours.startsWith('^')) {
                return fail("an index begins with ^, not \"" + words[0] + "\"");
            }
            if (rule.kind == SymbolRule::Kind::Suffix && !rule.ours.startsWith('.')) {
                return fail("a suffix begins with ., not \"" + words[0] + "\"");
            }
            if (!checkForm(rule.form, rule.kind == SymbolRule::Kind::Suffix ? "base" : "") ||
                !readVars(words, 2, rule)) {
                return false;
            }
        } else if (key == "elsewhere") {
            if (words.isEmpty() || words[0].isEmpty()) {
                return fail(
                    "elsewhere needs the suffixes of the exchanges the source does not serve");
            }
            for (const QByteArray& suffix : words) {
                if (!suffix.startsWith('.') || suffix.size() < 2) {
                    return fail("a suffix begins with ., not \"" + suffix + "\"");
                }
                SymbolRule elsewhere;
                elsewhere.kind = SymbolRule::Kind::Elsewhere;
                elsewhere.ours = suffix.toUpper();
                description_.symbols.push_back(std::move(elsewhere));
            }
            return true;
        } else if (key == "stock") {
            if (value.isEmpty()) {
                return fail("stock needs the source's form of a symbol, such as {symbol}");
            }
            rule.kind = SymbolRule::Kind::Stock;
            rule.form = words[0];
            if (!checkForm(rule.form, "symbol") || !readVars(words, 1, rule)) {
                return false;
            }
        } else {
            return fail("unknown setting \"" + key + "\" in [symbols]");
        }
        description_.symbols.push_back(std::move(rule));
        return true;
    }

    static QList<QByteArray> PathOf(const QByteArray& text) {
        return text == "." ? QList<QByteArray>() : text.split('.');
    }

    bool readTest(const QList<QByteArray>& words, FieldTest& test) {
        static constexpr std::array<std::pair<const char*, FieldTest::Op>, 5> kOps{{
            {"is", FieldTest::Op::Is},
            {"not", FieldTest::Op::Not},
            {"present", FieldTest::Op::Present},
            {"null", FieldTest::Op::Null},
            {"contains", FieldTest::Op::Contains},
        }};
        if (words.size() < 2 || !Lookup(kOps, words[1], test.op)) {
            return fail("\"" + words.join(' ') +
                        "\" is not PATH is|not|contains VALUE, PATH present or PATH null");
        }
        test.path = PathOf(words[0]);
        const bool valued = test.op == FieldTest::Op::Is || test.op == FieldTest::Op::Not ||
                            test.op == FieldTest::Op::Contains;
        if (valued != (words.size() > 2)) {
            return fail("\"" + words.join(' ') + "\" " +
                        (valued ? "needs a value" : "takes no value"));
        }
        test.value = words.mid(2).join(' ').toLower();
        return true;
    }

    // "PATH is VALUE and PATH present ...", or the name of a condition of the section.
    bool readCondition(const QByteArray& text, Condition& condition) {
        const QList<QByteArray> words = WordsOf(text);
        if (words.size() == 1) {
            const auto named = conditions_.find(words[0]);
            if (named == conditions_.end()) {
                return fail("no condition is called \"" + words[0] + "\" (define it first)");
            }
            condition = named->second;
            return true;
        }
        QList<QByteArray> test;
        for (qsizetype i = 0; i <= words.size(); ++i) {
            if (i < words.size() && words[i] != "and") {
                test.append(words[i]);
                continue;
            }
            FieldTest field;
            if (!readTest(test, field)) {
                return false;
            }
            condition.push_back(std::move(field));
            test.clear();
        }
        return true;
    }

    bool readStatuses(const QList<QByteArray>& words, std::vector<int>& statuses) {
        for (const QByteArray& word : words) {
            qint64 status = 0;
            if (!readNumber("status", word, 100, 599, status)) {
                return false;
            }
            statuses.push_back(static_cast<int>(status));
        }
        return !statuses.empty() || fail("status needs at least one HTTP status");
    }

    bool readFigure(RequestDescription& request, const QByteArray& value) {
        const qsizetype when = value.indexOf(" when ");
        const QList<QByteArray> words = WordsOf(when < 0 ? value : value.left(when));
        FigureRule rule;
        if (words.size() != 3 || !Lookup(kFigureNames, words[0], rule.name)) {
            return fail("\"figure " + value +
                        "\" is not figure NAME PATH FORM [when CONDITION] (names: name, last, "
                        "close, previous, change, volume, bid, ask, time, date, clock, "
                        "currency, after-hours)");
        }
        if (!Lookup(kFigureForms, words[2], rule.form)) {
            return fail("unknown form \"" + words[2] +
                        "\" (there are price, change, count, text, iso-time, month-name-time, "
                        "unix-time, date and clock)");
        }
        rule.path = request.format == AnswerFormat::Csv ? words[1].split('|') : PathOf(words[1]);
        if (when >= 0 && !readCondition(value.mid(when + 6), rule.when)) {
            return false;
        }
        request.figures.push_back(std::move(rule));
        return true;
    }

    bool readUnknown(RequestDescription& request, const QByteArray& value) {
        const qsizetype blank = value.indexOf(' ');
        const QByteArray how = value.left(blank);
        const QByteArray rest = blank < 0 ? QByteArray() : value.mid(blank + 1).trimmed();
        if (how == "status") {
            return readStatuses(WordsOf(rest), request.unknownStatuses);
        }
        if (how == "when") {
            Condition condition;
            if (!readCondition(rest, condition)) {
                return false;
            }
            request.unknownWhen.push_back(std::move(condition));
            return true;
        }
        if (how == "value" || how == "body") {
            (how == "value" ? request.unknownValue : request.unknownBody) = rest.toLower();
            return needValue("unknown " + how, rest);
        }
        return fail("unknown is status N..., when CONDITION, value TEXT or body TEXT");
    }

    bool readRequest(RequestDescription& request, const QByteArray& key, const QByteArray& value) {
        if (key == "path") {
            request.path = value;
            return needValue(key, value) &&
                   (value.startsWith('/') || fail("path begins with /, not \"" + value + "\""));
        }
        if (key == "batch") {
            qint64 batch = 0;
            if (!readNumber(key, value, 1, kMaxBatch, batch)) {
                return false;
            }
            request.batch = static_cast<int>(batch);
            return true;
        }
        if (key == "join") {
            request.join = value;
            return value.size() == 1 || fail("join is one character, not \"" + value + "\"");
        }
        if (key == "format") {
            if (value != "json" && value != "csv") {
                return fail("format is json or csv, not \"" + value + "\"");
            }
            request.format = value == "csv" ? AnswerFormat::Csv : AnswerFormat::Json;
            return true;
        }
        if (key == "accept") {
            request.accept = value;
            return needValue(key, value);
        }
        if (key == "max-bytes") {
            return readNumber(key, value, 1, kMaxAnswerBytes, request.maxBytes);
        }
        if (key == "zone") {
            request.zone = value;
            return QTimeZone(value).isValid() || fail("unknown time zone \"" + value + "\"");
        }
        if (key == "rows") {
            request.rows = PathOf(value);
            return needValue(key, value);
        }
        if (key == "symbol") {
            request.symbolPath =
                request.format == AnswerFormat::Csv ? value.split('|') : PathOf(value);
            return needValue(key, value);
        }
        if (key == "require") {
            request.required.push_back(PathOf(value));
            return needValue(key, value);
        }
        if (key == "figure") {
            return readFigure(request, value);
        }
        if (key == "condition") {
            const qsizetype blank = value.indexOf(' ');
            const QByteArray name = value.left(blank);
            Condition condition;
            if (blank < 0 || !VarName(name)) {
                return fail("condition is condition NAME TEST [and TEST]...");
            }
            if (!readCondition(value.mid(blank + 1), condition)) {
                return false;
            }
            conditions_[name] = std::move(condition);
            return true;
        }
        if (key == "unknown") {
            return readUnknown(request, value);
        }
        if (key == "missing") {
            if (value != "unknown" && value != "failed") {
                return fail("missing is unknown or failed, not \"" + value + "\"");
            }
            request.missingIsUnknown = value == "unknown";
            return true;
        }
        if (key == "zero-last") {
            request.zeroLastIsNoTrade = value == "no-trade";
            return request.zeroLastIsNoTrade || fail("zero-last is no-trade");
        }
        if (key == "retry-unknown") {
            const QList<QByteArray> words = WordsOf(value);
            const qsizetype from = words.value(0).indexOf('=');
            const qsizetype to = words.value(1).indexOf('=');
            if (words.size() != 2 || from <= 0 || to <= 0 ||
                words[0].left(from) != words[1].left(to)) {
                return fail("retry-unknown is NAME=VALUE NAME=OTHER");
            }
            request.retryUnknown = {{words[0].left(from), words[0].mid(from + 1)},
                                    words[1].mid(to + 1)};
            return true;
        }
        return fail("unknown setting \"" + key + "\" in [" + SectionName(section_) + "]");
    }

    bool readRefusal(const QByteArray& key, const QByteArray& value) {
        RefusalRule rule;
        rule.refusal = RefusalNamed(key);
        if (rule.refusal == SourceRefusal::None) {
            return fail("unknown refusal \"" + key +
                        "\" (there are api-key-page, browser-check, access-denied, "
                        "too-many-requests, quota-spent, key-rejected, stalled, block-page)");
        }
        const qsizetype blank = value.indexOf(' ');
        const QByteArray how = value.left(blank);
        const QByteArray rest = blank < 0 ? QByteArray() : value.mid(blank + 1).trimmed();
        if (how == "status") {
            if (!readStatuses(WordsOf(rest), rule.statuses)) {
                return false;
            }
        } else if (how == "contains") {
            rule.contains = rest.toLower();
            if (!needValue("contains", rest)) {
                return false;
            }
        } else if (how == "when") {
            if (!readCondition(rest, rule.when)) {
                return false;
            }
        } else {
            return fail("a refusal is REFUSAL status N..., contains TEXT or when CONDITION");
        }
        description_.refusals.push_back(std::move(rule));
        return true;
    }

    bool finishRequest(RequestDescription& request, const char* section, bool history) {
        if (!request.given) {
            return true;
        }
        const QByteArray in = QByteArray(" in [") + section + "]";
        if (request.path.isEmpty()) {
            return fail("no path" + in);
        }
        const bool one = request.path.contains("{symbol}");
        const bool many = request.path.contains("{symbols}");
        if (one == many) {
            return fail("the path names {symbol} or {symbols}, once" + in);
        }
        if (request.batch > 1 &&
            (!many || (request.symbolPath.isEmpty() && request.format == AnswerFormat::Json))) {
            return fail("a batch needs {symbols} in the path and where a row names its symbol" +
                        in);
        }
        if (request.format == AnswerFormat::Csv &&
            (!request.unknownWhen.empty() || !request.required.empty() ||
             std::any_of(request.figures.begin(), request.figures.end(),
                         [](const FigureRule& rule) { return !rule.when.empty(); }))) {
            return fail("conditions and required members are for JSON answers" + in);
        }
        const auto has = [&request](FigureName name) {
            return std::any_of(request.figures.begin(), request.figures.end(),
                               [name](const FigureRule& rule) { return rule.name == name; });
        };
        if (!has(FigureName::Last)) {
            return fail(QByteArray(history ? "no close figure" : "no last figure") + in);
        }
        if (history && !has(FigureName::Date) && !has(FigureName::Time)) {
            return fail("no date figure" + in);
        }
        if (request.maxBytes == 0) {
            request.maxBytes = history                               ? kMaxHistoryBodyBytes
                               : request.format == AnswerFormat::Csv ? kMaxQuotesBodyBytes
                                                                     : kMaxJsonQuoteBodyBytes;
        }
        if (request.accept.isEmpty()) {
            request.accept =
                request.format == AnswerFormat::Csv ? "text/csv, */*" : "application/json";
        }
        if (request.zone.isEmpty()) {
            request.zone = kMarketZone;
        }
        return true;
    }

    bool finish() {
        SourceDescription& d = description_;
        if (d.name.isEmpty()) {
            return fail("no name");
        }
        const QFileInfo info(file_);
        if (info.fileName().endsWith(QLatin1String(kSuffix)) &&
            info.fileName() != QString::fromLatin1(d.name + kSuffix)) {
            return fail("the source " + d.name + " is described in a file named " +
                        QFile::encodeName(info.fileName()) + ", not " + d.name + kSuffix);
        }
        if (d.title.isEmpty()) {
            return fail("no title");
        }
        if (!d.upstream.isValid()) {
            return fail("no upstream");
        }
        if (d.key != KeyNeed::None && d.keyQuery.isEmpty()) {
            return fail("a source that takes a key names its key-query");
        }
        if (d.symbols.empty()) {
            return fail("no rule in [symbols]: no symbol could be asked");
        }
        if (!d.quotes.given) {
            return fail("no [quotes] section");
        }
        if (d.budgets.empty()) {
            d.budgets.push_back({kDefaultUpstreamPerMinute, kMinuteMs});
        }
        if (d.inFlight == 0) {
            d.inFlight = kDefaultMaxInFlight;
        }
        return finishRequest(d.quotes, "quotes", false) &&
               finishRequest(d.history, "history", true);
    }

    QString file_;
    SourceDescription description_;
    Section section_ = Section::Source;
    std::map<QByteArray, Condition> conditions_;
    int line_ = 0;
    std::string error_;
};

}  // namespace

int SourceDescription::requestsPerMinute() const {
    // A budget of a longer window allows no more in a minute than the whole of it; the longer
    // windows themselves are kept by the source.
    int perMinute = kMaxUpstreamPerMinute;
    for (const SourceBudget& budget : budgets) {
        perMinute = std::min(perMinute, budget.requests);
    }
    return std::max(perMinute, 1);
}

DescriptionResult ReadSourceDescription(const QByteArray& text, const QString& file) {
    return DescriptionReader(file).read(text);
}

platform::Result<SourceDescriptions> LoadSourceDescriptions(const QStringList& folders) {
    using LoadResult = platform::Result<SourceDescriptions>;
    SourceDescriptions descriptions;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists()) {
            continue;
        }
        const QStringList names = dir.entryList({QStringLiteral("*") + QLatin1String(kSuffix)},
                                                QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                return LoadResult::Fail(QFile::encodeName(path).toStdString() +
                                        ": cannot be read: " + file.errorString().toStdString());
            }
            if (file.size() > kMaxDescriptionBytes) {
                return LoadResult::Fail(QFile::encodeName(path).toStdString() +
                                        ": larger than a description (" +
                                        std::to_string(kMaxDescriptionBytes) + " bytes)");
            }
            DescriptionResult read = ReadSourceDescription(file.readAll(), path);
            if (!read.ok()) {
                return LoadResult::Fail(read.error());
            }
            const QByteArray sourceName = read.value().name;
            descriptions[sourceName] =
                std::make_shared<const SourceDescription>(std::move(read.value()));
        }
    }
    return LoadResult::Ok(std::move(descriptions));
}

QStringList DescriptionFolders(const QString& programDir, const QStringList& extra) {
    // Installed, the built-in descriptions lie beside the program; in a build, in the tree.
    QString builtIn = QStringLiteral(QUOTESITE_SOURCE_DIR "/descriptions");
    for (const QString& candidate :
         {programDir, programDir + QStringLiteral("/../share/ticklane")}) {
        if (!QDir(candidate)
                 .entryList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files)
                 .isEmpty()) {
            builtIn = QDir::cleanPath(candidate);
            break;
        }
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return QStringList{builtIn, QLatin1String(kOfficeDescriptionsFolder),
                       config + QStringLiteral("/Ticklane/") + QLatin1String(kDescriptionsFolder)} +
           extra;
}

}  // namespace quotesite
