#pragma once

#include "platform/Result.h"
#include "quotesite/sources/SourceRefusal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A live source as data: one description per source, read from a line-oriented file
// (NAME.source) by ReadSourceDescription, and served by the one generic DescribedSource. The
// format, one setting a line ("key value", "#" comments, "[section]" headers), is written up
// in docs/ARCHITECTURE.md; the built-in descriptions are in quotesite/descriptions/.
namespace quotesite {

enum class KeyNeed {
    None,      // the source takes no key
    Optional,  // asked without a key when named alone; the whole chain takes it only with one
    Required,  // never asked without its key
};

enum class AnswerFormat { Json, Csv };

// How a field's text or number is read.
enum class FigureForm {
    Price,      // a decimal ("$1,234.50", 1234.5); "N/A" or empty is none
    Change,     // a signed decimal; "UNCH" is 0
    Count,      // a whole number such as a volume ("1,234,567")
    Text,       // a name or a currency code
    IsoTime,    // "2026-12-16T11:07:31" (the section's zone) or with an offset or "Z"
    MonthName,  // "Dec 16, 2026 11:22 AM ET", "Closed at Dec 16, 2026 4:00 PM ET"
    UnixTime,   // seconds since 1970
    Date,       // "2026-12-15" (a longer ISO time gives its date)
    Clock,      // "22:00:05", the time of the date figure, in the section's zone
};

// The figures a row may give.
enum class FigureName {
    Name,
    Last,      // the last trade's price; the close of a history bar
    Previous,  // the previous close
    Change,    // the change since the previous close, when the source gives no previous close
    Volume,
    Bid,
    Ask,
    Time,        // the trade's date and time
    Date,        // the trade's or the bar's date
    Clock,       // the trade's time of day, with the date
    Currency,    // the currency of the prices, as the source names it
    AfterHours,  // the latest extended-hours trade's price
};

// One test on a JSON answer or row; a condition holds when all its tests do.
struct FieldTest {
    enum class Op { Is, Not, Present, Null, Contains };
    QList<QByteArray> path;  // JSON member names from the row (or root) down
    Op op = Op::Present;
    QByteArray value;  // compared without regard to case
};
using Condition = std::vector<FieldTest>;

struct FigureRule {
    FigureName name = FigureName::Last;
    // JSON: member names down from the row. CSV: the column's names, any of which may head it.
    QList<QByteArray> path;
    FigureForm form = FigureForm::Price;
    Condition when;  // empty: always
};

// How Ticklane's symbols are named by the source; the first rule that fits names the symbol, and
// a symbol no rule fits is unknown to the source (a chain asks the next one).
struct SymbolRule {
    enum class Kind {
        Index,   // exactly `ours` (an index such as ^GSPC) is the source's `form`
        Suffix,  // a share with `ours` at its end (".L"): `form` names its base
        Stock,   // any plain share symbol: letters, digits, "." and "-" (BRK.B)
        // a share with `ours` at its end (".L") trades on an exchange the source does not
        // serve: it does not know the symbol, so a chain asks the next source
        Elsewhere,
    };
    Kind kind = Kind::Stock;
    QByteArray ours;
    // The source's name: text with {symbol} (or {base}) in it, each with filters such as
    // {symbol|lower|dash} (lower case, "." as "-").
    QByteArray form;
    std::vector<std::pair<QByteArray, QByteArray>> vars;  // more {NAME}s of the address
};

// One request of a source: for the latest quotes, or for a year of daily bars.
struct RequestDescription {
    bool given = false;
    // Appended to the source's address: {symbol}, {symbols} (a batch, joined by `join`),
    // {from} and {to} (a year ago and today), and the symbol rule's own {NAME}s. Every value is
    // percent-encoded; the key, when there is one, goes in the key's own query field.
    QByteArray path;
    int batch = 1;  // symbols in one request
    QByteArray join = ",";
    AnswerFormat format = AnswerFormat::Json;
    QByteArray accept;  // the Accept header
    qint64 maxBytes = 0;
    QByteArray zone;  // of the times written without an offset (IANA name)
    // JSON: where the rows are. An array is rows, an object keyed by symbol is rows, any other
    // object is one row. Empty: the answer itself.
    QList<QByteArray> rows;
    QList<QByteArray> symbolPath;  // where a row names its symbol (JSON member, or CSV columns)
    std::vector<QList<QByteArray>> required;  // members a row must have (null will do)
    std::vector<FigureRule> figures;
    // How an unknown symbol looks: HTTP statuses, a condition on the answer or on a row, the
    // text of a CSV row's price, the whole answer's text.
    std::vector<int> unknownStatuses;
    std::vector<Condition> unknownWhen;
    QByteArray unknownValue;
    QByteArray unknownBody;
    // A symbol left out of an answer is unknown even when the answer lists none of the asked
    // ones (otherwise such an answer is a failed one).
    bool missingIsUnknown = false;
    // A last price of 0 beside a previous close is a quote without a trade today.
    bool zeroLastIsNoTrade = false;
    // Asked again with `to` in place of `from` when the source does not know a symbol.
    std::optional<std::pair<std::pair<QByteArray, QByteArray>, QByteArray>> retryUnknown;
};

// A refusal the source sends in its own way: a status, a text in the answer, or a condition on
// a JSON answer.
struct RefusalRule {
    SourceRefusal refusal = SourceRefusal::None;
    std::vector<int> statuses;
    QByteArray contains;  // searched without regard to case
    Condition when;
};

// A budget the source documents: `requests` in any `windowMs`.
struct SourceBudget {
    int requests = 0;
    qint64 windowMs = 0;
};

struct SourceDescription {
    QByteArray name;   // as the options, the metrics and the keys folder name it: "cboe"
    QByteArray title;  // as pages name it: "Cboe"
    QUrl upstream;     // the default base address
    KeyNeed key = KeyNeed::None;
    QByteArray keyQuery;  // the query field the key goes in
    QByteArray keySite;   // where a user gets a key, for the texts that ask for one
    std::vector<SourceBudget> budgets;
    bool costPerSymbol = false;  // a request costs one unit of the budget per symbol
    int inFlight = 0;            // requests under way at once
    QByteArray footNote;
    // The currency of every quote whose answer names none ("USD" for a source of US exchanges);
    // empty: unknown.
    QByteArray currency;
    std::vector<SymbolRule> symbols;
    RequestDescription quotes;
    RequestDescription history;
    std::vector<RefusalRule> refusals;
    QString file;  // where the description was read from

    // The requests the source may make in any minute: the smallest budget, scaled to a minute.
    int requestsPerMinute() const;
};

// Reads one description. A failure is "FILE:LINE: reason".
platform::Result<SourceDescription> ReadSourceDescription(const QByteArray& text,
                                                          const QString& file);

using SourceDescriptions = std::map<QByteArray, std::shared_ptr<const SourceDescription>>;

// Every NAME.source of the folders, a later folder's description of a name in place of an
// earlier one's; a folder that does not exist has none. The first description that cannot be
// read is the failure, with its file, line and reason.
platform::Result<SourceDescriptions> LoadSourceDescriptions(const QStringList& folders);

// Where descriptions are looked for, in order: the built-in ones installed with quotesite (or
// its source tree's), the office's (/etc/quotesite/sources), the user's
// ($XDG_CONFIG_HOME/Ticklane/sources), then those named with --sources-dir.
QStringList DescriptionFolders(const QString& programDir, const QStringList& extra);

}  // namespace quotesite
