#pragma once

#include "quotesite/sources/QuoteSource.h"

#include <QByteArray>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QUrl>

#include <functional>
#include <memory>

// One GET to a live upstream source with every safety a source needs, ending in one outcome.
namespace quotesite {

// How an upstream request ended; the names are those of SourceCounters.
enum class FetchResult {
    Ok,           // an answer with a successful status (a reader may still find it bad)
    NotKnown,     // the source does not know the symbol
    HttpError,    // an HTTP error status, or an answer cut short
    Timeout,      // no complete answer within the time limit
    BadFormat,    // an answer that is not the source's format
    Refused,      // the source refuses to serve this client (a named SourceRefusal)
    TooLarge,     // a body past the cap
    Redirect,     // a redirect to another scheme, host or port (not followed)
    Budget,       // not sent: the minute's budget was spent
    Unreachable,  // no answer at all: no connection, the host not found, reset before a reply
};

// "ok", "not_known", "http_error", ...
const char* FetchResultName(FetchResult result);

struct FetchRequest {
    QUrl url;
    qint64 maxBytes = 0;
    int timeoutMs = 0;
    QByteArray accept;  // the Accept header; empty: none
    // A key the request carries: taken out of every text of the outcome (a reason phrase, an
    // error, a redirect's target) before that text is cut, so that no part of it remains.
    QByteArray secret;
};

struct FetchOutcome {
    FetchResult result = FetchResult::Ok;
    int status = 0;          // HTTP status; 0 when none came
    QByteArray body;         // the answer, also with an HTTP error status (never past the cap)
    QByteArray contentType;  // as the answer gave it
    QByteArray cause;        // empty when Ok; otherwise why it failed, for the log
    // The request went out on a connection: a time-out after it is a source that stalls, one
    // before it a source that could not be reached.
    bool requestSent = false;
    // How long the answer asks the client to wait before asking again (Retry-After); -1: it
    // does not say.
    qint64 retryAfterMs = -1;
};

// "Ticklane-quotesite/1.5": sent with every upstream request.
QByteArray UpstreamUserAgent();

// The wait a Retry-After value asks for, in seconds or as an HTTP date from `now`; -1 when it
// cannot be read.
qint64 RetryAfterMs(const QByteArray& value, const QDateTime& now);

// True when a body is a web page (a block or challenge page) rather than data.
bool LooksLikeHtml(const QByteArray& body);

// Counts one upstream result into a source's counters, with its time when it is a good answer;
// a refusal is counted by its own name.
void CountResult(SourceCounters& counters, FetchResult result, const QByteArray& cause,
                 const QDateTime& now, const char* refusalName = nullptr);

// One GET under way. It reads the body as it arrives and ends the reply once it passes the cap
// (an announced length past it ends it at once), so a compressed body is never expanded past the
// cap either; it bounds the whole answer in time, and follows a redirect only within the same
// scheme, host and port (a refused one is named in the cause). What the answer means (data, a
// refusal, an unknown symbol) is the source's to read.
class UpstreamFetch {
  public:
    using Done = std::function<void(FetchOutcome)>;

    // Starts at once. done runs exactly once, later, from the event loop, unless cancel() comes
    // first.
    static std::shared_ptr<UpstreamFetch> start(QNetworkAccessManager& network,
                                                const FetchRequest& request, Done done);
    // Ends the request quietly: done is not called.
    void cancel();
    // The request went out on a connection (silence since is the source's, not the network's).
    bool requestSent() const;

    struct State;
    explicit UpstreamFetch(std::shared_ptr<State> state) : state_(std::move(state)) {}

  private:
    std::shared_ptr<State> state_;
};

}  // namespace quotesite
