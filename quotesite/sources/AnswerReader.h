#pragma once

#include "quotesite/sources/QuoteFigures.h"
#include "quotesite/sources/SourceDescription.h"
#include "quotesite/sources/SourceRefusal.h"
#include "quotesite/sources/UpstreamFetch.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <atomic>
#include <vector>

// The one reader of every described source's answers: what an answer says by the source's
// description (figures per asked symbol, an unknown symbol, a refusal, a fault), pure and
// without a network, so that every shape a source sends is tested on its own.
namespace quotesite {

// What a source made of an answer as a whole.
struct AnswerReading {
    FetchResult result = FetchResult::Ok;  // Ok: the figures hold the answer
    SourceRefusal refusal = SourceRefusal::None;
    QByteArray cause;          // why it failed, for the log (never a text the user is shown as is)
    qint64 retryAfterMs = -1;  // a refusal's own wait before asking again (Retry-After); -1: none
};

struct QuotesReading : AnswerReading {
    // One entry per asked name, in the asked order, when the answer was read: Trades,
    // NoTradeToday, Unavailable (listed without a price) or NotKnown. symbol is the asked name.
    // A batch refused for some of its symbols is Refused with the quotes it gave for the others.
    std::vector<QuoteFigures> figures;
    int badRows = 0;         // rows that could not be read (markup, a price that is not positive)
    QByteArray otherSymbol;  // the one row was another symbol's: this one's (as it came)
};

// Reads a quotes answer for the names asked (the source's own names). secret, a key the request
// carried, is taken out of whatever the reading quotes of the answer.
QuotesReading ReadQuotesAnswer(const SourceDescription& description, const FetchOutcome& outcome,
                               const std::vector<QByteArray>& askedNames,
                               const QByteArray& secret = {});

struct HistoryReading : AnswerReading {
    bool known = true;           // false: the source does not know the symbol
    std::vector<ChartBar> bars;  // oldest first; one per date; the year before the newest
};

// Reads a daily history: the bars of the year before the newest, one per date (the first
// given), none after today (when given) or before 1900. stop, when given, is looked at now and
// then: once set, the reading ends early.
HistoryReading ReadHistoryAnswer(const SourceDescription& description, const FetchOutcome& outcome,
                                 const QDate& today = QDate(),
                                 const std::atomic<bool>* stop = nullptr);

// "Dec 16, 2026 11:22 AM ET", "Closed at Dec 16, 2026 4:00 PM ET", "DATA AS OF Dec 16, 2026"
// (a date alone: timeKnown false) in the zone; invalid when it is none of these.
QDateTime ReadMonthNameTime(const QByteArray& text, const QTimeZone& zone, bool* timeKnown);

// True when a body is a web page rather than data.
bool LooksLikeWebPage(const FetchOutcome& outcome);

}  // namespace quotesite
