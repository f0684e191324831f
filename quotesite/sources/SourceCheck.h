#pragma once

#include "platform/CheckResult.h"
#include "quotesite/sources/QuoteFigures.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

// One symbol asked of every source of a chain once, for whoever runs the site: what each source
// did, how long it took, and what a user can do about it.
namespace quotesite {

class QuoteSource;

// How one source answered; the names are those of `quotesite --check-sources --tsv`.
using platform::CheckResult;

struct SourceCheck {
    QByteArray name;  // as the options name the source: "cboe"
    CheckResult result = CheckResult::Failed;
    qint64 ms = -1;     // how long the answer took; -1 when not asked
    QByteArray detail;  // for a user: the quote, or what the source asks for
};

using CheckDone = std::function<void(SourceCheck)>;

// A source of a chain to check: built, or not askable and why.
struct CheckMember {
    QByteArray name;
    std::unique_ptr<QuoteSource> source;  // null: not asked
    QByteArray notAsked;                  // the reason when not asked
};

// Asks `symbol` of every member at once and calls done with one line per member, in the
// members' order, once all are in. Runs on the event loop; the members outlive the call.
void RunSourceChecks(const std::vector<CheckMember>& members, const QByteArray& symbol,
                     std::function<void(std::vector<SourceCheck>)> done);

// The detail of a quote that was answered: "IBM 150.12 at 11:07am ET".
QByteArray AnsweredDetail(const QuoteFigures& figures);

// A text from outside made fit for one cell of a line: no tab, line end or control character,
// blanks squeezed, cut to a line's length.
QByteArray CleanDetail(const QByteArray& text);

// The table of the checks: aligned columns under a header for people, or with tsv one line a
// source, NAME, RESULT, MS and DETAIL separated by tabs, without a header.
QByteArray CheckTable(const std::vector<SourceCheck>& checks, bool tsv);

// True when at least one source answered.
bool AnySourceAnswered(const std::vector<SourceCheck>& checks);

}  // namespace quotesite
